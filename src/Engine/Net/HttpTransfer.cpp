/*
 * Runs one HTTP transfer to its end on the calling thread. Run takes a per-host slot, then drives
 * a libcurl easy handle through a multi handle. While it does, libcurl calls OnHeaderLine and
 * OnBody, which record progress in a Context, feed the caller's callbacks and note why a transfer
 * was broken off. Run finally folds the Context, its own timeouts and libcurl's code into one
 * Result. The slot table is shared by the process under its mutex; the handles belong to one
 * object, so two threads must not call Run on the same object at once.
 */
#include "Engine/Net/HttpTransfer.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace Engine {
namespace {
using Clock = std::chrono::steady_clock;

// Per-host slots shared by every transfer of the process.
struct HostSlots {
    // Guards both active and limit; cv is signalled after either may have changed.
    std::mutex m;
    std::condition_variable cv;
    // Running transfers by HostKey. An entry is erased when its count drops back to zero, so the
    // map does not grow with every host ever visited.
    std::map<std::string, int> active;
    int limit = 100;
};
HostSlots& Slots() {
    static HostSlots s;
    return s;
}

class SlotGuard {
public:
    // Blocks until the host has a free slot or the transfer is cancelled. With a limit of 2 and
    // two transfers active, a third waits here until one of their guards is destroyed.
    SlotGuard(std::string key, const std::atomic<bool>& cancelled) : key_(std::move(key)) {
        auto& s = Slots();
        std::unique_lock<std::mutex> lk(s.m);
        // Cancel does not signal this condition variable, so the wait ends every 50 ms to look at
        // the flag again.
        while (s.active[key_] >= s.limit && !cancelled.load())
            s.cv.wait_for(lk, std::chrono::milliseconds(50));
        held_ = !cancelled.load();
        if (held_) ++s.active[key_];
    }
    ~SlotGuard() {
        // A guard that gave up on cancellation never counted itself, so it must not decrement.
        if (!held_) return;
        auto& s = Slots();
        {
            std::lock_guard<std::mutex> lk(s.m);
            if (--s.active[key_] <= 0) s.active.erase(key_);
        }
        // Waiters for different hosts share one condition variable; waking just one might pick a
        // thread whose host is still full.
        s.cv.notify_all();
    }
    bool held() const { return held_; }

private:
    std::string key_;
    bool held_ = false;
};

// Links libcurl's C callbacks to the running transfer. It lives on Run's stack and borrows its
// pointers, so it is valid only during that call.
struct Context {
    CURL* easy = nullptr;
    const HttpTransfer::HeadersFn* onHeaders = nullptr;
    const HttpTransfer::BodyFn* onBody = nullptr;
    HttpTransfer::Result* result = nullptr;
    HeaderList pending;  // headers of the response being received
    bool headersDone = false;
    bool stopped = false;
    bool failed = false;  // answered badly (a body before any headers, a length that cannot be trusted)
    std::string failure;
    Clock::time_point lastData;
};

// The body's length by the Content-Length headers: -1 when there is none; false when they cannot
// be trusted (not a plain number, or several that disagree): libcurl would take the last one and
// read "5abc" as 5, so a reply could deliver a different body than its headers claim.
bool BodyLength(const HeaderList& headers, int64_t& length, std::string& why);

// Accepts digits only and returns -1 for everything else, including an empty value, a sign or a
// list such as "5, 5".
int64_t ParseLength(const std::string& v) {
    if (v.empty()) return -1;
    int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return -1;
        // Stops before the multiplication could overflow: at or below this bound, n * 10 + 9 still
        // fits in an int64_t.
        if (n > (INT64_MAX - 9) / 10) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool BodyLength(const HeaderList& headers, int64_t& length, std::string& why) {
    length = -1;
    for (auto& [name, value] : headers) {
        if (!CurlSupport::EqualsIgnoreCase(name, "Content-Length")) continue;
        int64_t v = ParseLength(value);
        if (v < 0) {
            why = "malformed Content-Length \"" + value + "\"";
            return false;
        }
        // Repeated headers pass when they agree: 120 twice gives 120, while 120 and 121 are
        // refused.
        if (length >= 0 && v != length) {
            why = "conflicting Content-Length headers (" + std::to_string(length) + " and " + value + ")";
            return false;
        }
        length = v;
    }
    return true;
}

// libcurl calls this for each header line of each response in a redirect chain. Returning anything
// other than len makes it abort the transfer.
size_t OnHeaderLine(char* data, size_t size, size_t n, void* user) {
    auto* ctx = static_cast<Context*>(user);
    size_t len = size * n;
    if (ctx->headersDone) return len;  // trailers
    // A status line starts a new response, so headers gathered from a redirect or an interim
    // answer are dropped and cannot mix with the final ones.
    if (len >= 5 && std::string(data, 5) == "HTTP/") {
        ctx->pending.clear();
        return len;
    }
    std::string name, value;
    if (CurlSupport::ParseHeaderLine(data, len, name, value)) {
        ctx->pending.emplace_back(std::move(name), std::move(value));
        return len;
    }
    // Only the blank line ends the headers; other lines that did not parse are skipped.
    bool blank = (len == 2 && data[0] == '\r' && data[1] == '\n') || (len == 1 && data[0] == '\n');
    if (!blank) return len;

    long code = 0;
    curl_easy_getinfo(ctx->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return len;  // interim answer; the real one follows
    // A 3xx answer without a Location, such as a usual 304, falls through and is treated as the
    // final response.
    if (code >= 300 && code < 400 && !CurlSupport::FindHeader(ctx->pending, "Location").empty())
        return len;  // followed by libcurl

    // From here on the read timeout replaces the response timeout, counting from lastData.
    ctx->headersDone = true;
    ctx->lastData = Clock::now();
    int64_t length = -1;
    std::string why;
    if (!BodyLength(ctx->pending, length, why)) {
        ctx->failed = true;
        ctx->failure = why;
        return 0;
    }
    // The response is filled in before the callback runs, so it stays in the Result even if the
    // callback stops the transfer.
    auto& r = ctx->result->response;
    r.status = code;
    r.headers = ctx->pending;
    r.contentLength = length;
    ctx->result->gotHeaders = true;
    if (ctx->onHeaders && *ctx->onHeaders && !(*ctx->onHeaders)(r)) {
        ctx->stopped = true;
        return 0;
    }
    return len;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* ctx = static_cast<Context*>(user);
    size_t len = size * n;
    if (!ctx->headersDone) {
        // No failure text is set here, so Run reports its general "malformed response".
        ctx->failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    ctx->lastData = Clock::now();
    // Counted before the callback is asked, so a piece it refuses is included in bodyBytes.
    ctx->result->bodyBytes += static_cast<int64_t>(len);
    if (ctx->onBody && *ctx->onBody && !(*ctx->onBody)(data, len)) {
        ctx->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return len;
}
}  // namespace

HttpTransfer::HttpTransfer() {
    CurlSupport::GlobalInit();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
}

HttpTransfer::~HttpTransfer() {
    if (multi_) curl_multi_cleanup(multi_);
    if (easy_) curl_easy_cleanup(easy_);
}

void HttpTransfer::Cancel() {
    // The flag is set before the wake-up, so a Run that leaves its poll early finds it already
    // set.
    cancelled_ = true;
    if (multi_) curl_multi_wakeup(multi_);
}

void HttpTransfer::SetMaxConnectionsPerHost(int n) {
    auto& s = Slots();
    {
        std::lock_guard<std::mutex> lk(s.m);
        // At least one slot must remain; with a limit of 0 each transfer would wait until it was
        // cancelled.
        s.limit = n < 1 ? 1 : n;
    }
    // Raising the limit may free several waiters at once. Lowering it does not interrupt transfers
    // that already hold a slot.
    s.cv.notify_all();
}

int HttpTransfer::MaxConnectionsPerHost() {
    auto& s = Slots();
    std::lock_guard<std::mutex> lk(s.m);
    return s.limit;
}

int HttpTransfer::ActiveConnections(const std::string& url) {
    auto& s = Slots();
    std::lock_guard<std::mutex> lk(s.m);
    // Normalizes and builds the key just as Run does; otherwise the lookup could miss a host that
    // is in use.
    auto it = s.active.find(CurlSupport::HostKey(CurlSupport::NormalizeUrl(url)));
    return it == s.active.end() ? 0 : it->second;
}

HttpTransfer::Result HttpTransfer::Run(const std::string& url, const Options& options,
                                       const HeadersFn& onHeaders, const BodyFn& onBody) {
    Result result;
    if (!easy_ || !multi_) {
        result.error = "HTTP client could not be created";
        return result;
    }
    if (cancelled_) {
        result.error = "cancelled";
        return result;
    }
    std::string address = CurlSupport::NormalizeUrl(url);
    std::string key = CurlSupport::HostKey(address);
    if (key.empty()) {
        result.error = "malformed address: " + url;
        return result;
    }
    // Held until Run returns, whichever way it ends. The time spent waiting here does not count
    // towards the timeouts below.
    SlotGuard slot(key, cancelled_);
    if (!slot.held()) {
        result.error = "cancelled";
        return result;
    }

    Context ctx;
    ctx.easy = easy_;
    ctx.onHeaders = &onHeaders;
    ctx.onBody = &onBody;
    ctx.result = &result;

    char errbuf[CURL_ERROR_SIZE] = {0};
    // Clears the options of the previous run, such as its range or HEAD mode, but leaves open
    // connections usable.
    curl_easy_reset(easy_);
    CurlSupport::ApplySecureDefaults(easy_, address);
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &ctx);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(options.pieceSize));
    if (options.method == "HEAD") curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    std::string range;
    if (options.rangeFrom >= 0) {
        // An open-ended range: 500 gives "500-", meaning byte 500 to the end.
        range = std::to_string(options.rangeFrom) + "-";
        curl_easy_setopt(easy_, CURLOPT_RANGE, range.c_str());
    }
    curl_slist* headers = nullptr;
    // libcurl keeps using this list without copying it, so it may be freed only after the transfer
    // is over.
    for (auto& [n, v] : options.requestHeaders) headers = curl_slist_append(headers, (n + ": " + v).c_str());
    if (headers) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    if (options.responseTimeoutMs > 0)
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.responseTimeoutMs));
    if (options.totalTimeoutMs > 0)
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));

    curl_multi_add_handle(multi_, easy_);
    const auto start = Clock::now();
    std::string timeoutError;
    CURLcode code = CURLE_OK;
    bool finished = false;
    // Each round moves the transfer on, collects its completion, then checks cancellation and the
    // two timeouts. The callbacks run inside curl_multi_perform, on this thread.
    while (!finished) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi_, &running);
        if (mc != CURLM_OK) {
            timeoutError = std::string("transfer failed: ") + curl_multi_strerror(mc);
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                finished = true;
            }
        }
        // Tested before cancellation, so a transfer that has just finished keeps its real outcome.
        if (finished) break;
        if (cancelled_) {
            timeoutError = "cancelled";
            break;
        }
        auto now = Clock::now();
        auto ms = [](Clock::duration d) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
        };
        // Measured from the start across all redirects, since headersDone is set only by the final
        // response.
        if (!ctx.headersDone && options.responseTimeoutMs > 0 &&
            ms(now - start) > options.responseTimeoutMs) {
            timeoutError = "The operation has timed out (no response after " +
                           std::to_string(options.responseTimeoutMs) + " ms)";
            break;
        }
        if (ctx.headersDone && options.readTimeoutMs > 0 && ms(now - ctx.lastData) > options.readTimeoutMs) {
            timeoutError =
                "The operation has timed out (no data for " + std::to_string(options.readTimeoutMs) + " ms)";
            break;
        }
        // Sleeps until there is socket activity, a wake-up from Cancel or 50 ms have passed, which
        // limits how late a timeout is noticed.
        curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
    // Detaching comes first: it ends a transfer that was broken off, after which nothing reads the
    // header list any more.
    curl_multi_remove_handle(multi_, easy_);
    if (headers) curl_slist_free_all(headers);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);

    // The order matters. A callback that breaks off also makes libcurl report a write error, so
    // stopped and failed are checked before code, or a deliberate stop would look like a network
    // failure.
    if (!timeoutError.empty()) {
        result.outcome = Outcome::Failed;
        result.error = timeoutError;
    } else if (ctx.stopped) {
        result.outcome = Outcome::Stopped;
    } else if (ctx.failed) {
        result.outcome = Outcome::Failed;
        result.error = ctx.failure.empty() ? "malformed response" : ctx.failure;
    } else if (code != CURLE_OK) {
        result.outcome = Outcome::Failed;
        result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    } else if (!ctx.headersDone) {
        result.outcome = Outcome::Failed;
        result.error = "no response headers";
    } else {
        result.outcome = Outcome::Completed;
    }
    return result;
}

}  // namespace Engine
