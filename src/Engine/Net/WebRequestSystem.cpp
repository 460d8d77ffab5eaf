/*
 * Carries each request from the main thread to a network thread and back. Submit queues a job, the
 * network thread runs it through libcurl or reads it from disk, decodes it if asked, and puts it
 * on finished_, from which Deliver completes the request on the main thread. Both threads find a
 * job by its address, the main thread in inflight_ and the network thread in running_. The mutex
 * covers only the queues and the stop flag between them. A job that has left inflight_ is dropped
 * on arrival, which is how cancelling wins over a result already on its way.
 */
#include "Engine/Net/WebRequestSystem.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Engine/Core/Log.h"
#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Net/WebRequestJob.h"

namespace Engine {
namespace {

// Headers collect in pendingHeaders and reach the result only in FinishJob, so after a redirect
// just the last response's headers remain. Returning len tells libcurl the line was taken; another
// value would end the transfer.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<WebRequestJob*>(user);
    size_t len = size * n;
    if (len >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        job->pendingHeaders.clear();  // a new response (after a redirect or an interim answer)
        return len;
    }
    std::string name, value;
    if (CurlSupport::ParseHeaderLine(data, len, name, value)) {
        if (CurlSupport::EqualsIgnoreCase(name, "Content-Length")) {
            // stoll throws on text that is no number or does not fit. The exception must not pass
            // through libcurl's C frames, so the length goes back to -1, the value the job starts
            // with.
            try {
                job->expected = std::stoll(value);
            } catch (...) {
                job->expected = -1;
            }
        }
        job->pendingHeaders.emplace_back(std::move(name), std::move(value));
    }
    return len;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<WebRequestJob*>(user);
    size_t len = size * n;
    // The chunk is refused whole: with a limit of 100 and 90 bytes stored, 10 more are accepted
    // but 20 are not. The flag lets FinishJob tell this stop from a network failure.
    if (job->maxBodyBytes > 0 && job->body.size() + len > job->maxBodyBytes) {
        job->bodyTooLarge = true;
        return 0;  // curl stops the transfer
    }
    job->body.append(data, len);
    job->received += len;
    return len;
}

void DecodeAudio(WebRequestJob& job) {
    if (job.kind != WebRequest::Kind::AudioClip || job.result != WebRequest::Result::Success) return;
    auto decode = WebRequest::audioClipDecoder();
    if (!decode) {
        job.result = WebRequest::Result::DataProcessingError;
        job.error = "no audio clip decoder is registered";
        return;
    }
    std::string err;
    try {
        job.clip = decode(job.body, job.url, err);
    } catch (const std::exception& e) {
        job.clip.reset();
        err = e.what();
    }
    // A null clip covers both a decoder that returned nothing and one that threw.
    if (!job.clip) {
        job.result = WebRequest::Result::DataProcessingError;
        job.error = err.empty() ? "audio clip could not be decoded" : err;
    }
}

// Pictures asked for with decodeOffMainThread: the registered decoder runs here instead of at
// delivery.
void DecodeTexture(WebRequestJob& job) {
    if (!job.decodeTexture || job.kind != WebRequest::Kind::Texture ||
        job.result != WebRequest::Result::Success)
        return;
    auto decode = WebRequest::textureDecoder();
    if (!decode) return;  // delivery reports the missing decoder
    try {
        job.texture = decode(job.body, job.url);
    } catch (const std::exception& e) {
        job.texture.reset();
        job.error = e.what();
    }
    // Set even when the decoder threw or returned null, so delivery can tell "ran without a
    // picture" from "has not run". The result itself stays Success here.
    job.textureDecoded = true;
}

void Decode(WebRequestJob& job) {
    DecodeAudio(job);
    DecodeTexture(job);
}

bool IsFileUrl(const std::string& url) {
    return url.rfind("file://", 0) == 0;
}
}  // namespace

WebRequestSystem::WebRequestSystem() {
    CurlSupport::GlobalInit();
}

// The join must come before the clean-up: running_ and the handles belong to the network thread
// until it has ended. Easy handles are taken off the multi handle before that is freed.
WebRequestSystem::~WebRequestSystem() {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        stop_ = true;
    }
    // Cuts short a wait in curl_multi_poll. multi_ is null if nothing was ever submitted.
    if (multi_) curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
    for (auto& [raw, job] : running_) {
        curl_multi_remove_handle(multi_, job->easy);
        curl_easy_cleanup(job->easy);
        curl_slist_free_all(static_cast<curl_slist*>(job->headerList));
    }
    running_.clear();
    if (multi_) curl_multi_cleanup(multi_);
    // Requests still open when the engine shuts down end without callbacks.
    for (auto& [raw, entry] : inflight_) entry.request->MarkDropped();
}

void WebRequestSystem::EnsureThread() {
    if (thread_.joinable()) return;
    // Made before the thread starts, because ThreadMain uses it without a check and Submit wakes
    // it straight away.
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { ThreadMain(); });
}

void WebRequestSystem::Submit(const std::shared_ptr<WebRequest>& request) {
    auto job = request->MakeJob();
    inflight_[job.get()] = InFlight{request, job};
    EnsureThread();
    {
        std::lock_guard<std::mutex> lk(mutex_);
        incoming_.push_back(job);
    }
    // Without the wake-up the network thread could sleep up to a second before it sees the new
    // job.
    curl_multi_wakeup(multi_);
}

// Searches by request because the map is keyed by job. The shared pointer in cancels_ keeps the
// job alive until the network thread has let go of it. A request that is not in flight is left
// alone.
void WebRequestSystem::Cancel(WebRequest& request) {
    for (auto it = inflight_.begin(); it != inflight_.end(); ++it) {
        if (it->second.request.get() != &request) continue;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            cancels_.push_back(it->second.job);
        }
        inflight_.erase(it);
        if (multi_) curl_multi_wakeup(multi_);
        return;
    }
}

void WebRequestSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Update) return;
    // Stop the requests whose owners were destroyed since the last frame.
    std::vector<WebRequest*> orphans;
    // Collected first, since Cancel erases from inflight_ and would invalidate the iterator of
    // this loop.
    for (auto& [raw, entry] : inflight_)
        if (entry.request->ownerGone()) orphans.push_back(entry.request.get());
    for (auto* r : orphans) {
        // inflight_ may hold the last reference; without this one the request could be gone before
        // MarkDropped.
        auto keep = r->shared_from_this();
        Cancel(*r);
        r->MarkDropped();
    }
    Deliver();
}

void WebRequestSystem::Deliver() {
    std::vector<std::shared_ptr<WebRequestJob>> done;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // Taken out under the lock and completed outside it: a callback may submit or cancel, and
        // both lock the same mutex.
        done.swap(finished_);
    }
    for (auto& job : done) {
        // Looked up afresh for each job because an earlier callback may have cancelled it. done
        // keeps the job alive, so its address cannot belong to a newer one.
        auto it = inflight_.find(job.get());
        if (it == inflight_.end()) continue;  // cancelled meanwhile
        auto req = it->second.request;
        // Erased before Finish, so callbacks that change inflight_ cannot disturb an iterator
        // still in use.
        inflight_.erase(it);
        try {
            req->Finish(*job);
        } catch (const std::exception& e) {
            Log::Error("WebRequest", "completion callback failed: ", e.what());
        }
    }
}

void WebRequestSystem::ThreadMain() {
    for (;;) {
        std::vector<std::shared_ptr<WebRequestJob>> starts, cancels;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            if (stop_) return;
            // Both queues are emptied under one lock, so a cancel never arrives ahead of the job
            // it refers to.
            starts.swap(incoming_);
            cancels.swap(cancels_);
        }
        for (auto& c : cancels) {
            // A job cancelled before it started is removed here and never reaches libcurl.
            for (auto it = starts.begin(); it != starts.end(); ++it) {
                if (it->get() == c.get()) {
                    starts.erase(it);
                    break;
                }
            }
            auto it = running_.find(c.get());
            // Not running means it was still waiting or has already finished, so there is no
            // handle to free.
            if (it == running_.end()) continue;
            auto& job = it->second;
            curl_multi_remove_handle(multi_, job->easy);
            curl_easy_cleanup(job->easy);
            curl_slist_free_all(static_cast<curl_slist*>(job->headerList));
            running_.erase(it);
        }
        for (auto& job : starts) StartJob(job);

        int still = 0;
        curl_multi_perform(multi_, &still);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            WebRequestJob* raw = nullptr;
            // StartJob stored the job's address in the handle, which leads back from libcurl's
            // message to the job.
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
            auto it = running_.find(raw);
            if (it == running_.end()) continue;
            // Copied before the erase, which would otherwise destroy the job that FinishJob needs.
            auto job = it->second;
            running_.erase(it);
            FinishJob(job, msg->data.result);
        }
        // Sleeps until a socket is ready or curl_multi_wakeup is called, for 1000 ms at most.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void WebRequestSystem::StartJob(const std::shared_ptr<WebRequestJob>& job) {
    // File jobs run to their end here and never enter running_. Like the failure below, they must
    // go to finished_ themselves, or the request would stay in flight.
    if (IsFileUrl(job->url)) {
        RunFileJob(*job);
        Decode(*job);
        std::lock_guard<std::mutex> lk(mutex_);
        finished_.push_back(job);
        return;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        job->result = WebRequest::Result::ConnectionError;
        job->error = "HTTP client could not be created";
        std::lock_guard<std::mutex> lk(mutex_);
        finished_.push_back(job);
        return;
    }
    job->easy = easy;
    job->url = CurlSupport::NormalizeUrl(job->url);
    CurlSupport::ApplySecureDefaults(easy, job->url);
    curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
    // libcurl keeps this pointer rather than a copy, as it does for the upload body and the header
    // list. The job has to outlive the handle, which its entry in running_ ensures.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errbuf);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    if (job->timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job->timeoutMs);
    if (job->method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (job->method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->uploadBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->uploadBody.data());
    }
    // A name with nothing after the colon, as in "Expect:", makes libcurl leave out the header it
    // would add itself.
    curl_slist* headers = nullptr;
    if (!job->uploadType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + job->uploadType).c_str());
    // Answers are small; waiting for "100 Continue" only adds a round trip.
    if (job->method == "POST") headers = curl_slist_append(headers, "Expect:");
    for (auto& [n, v] : job->requestHeaders) headers = curl_slist_append(headers, (n + ": " + v).c_str());
    job->headerList = headers;
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    running_[job.get()] = job;
    curl_multi_add_handle(multi_, easy);
}

void WebRequestSystem::RunFileJob(WebRequestJob& job) {
    std::string path = job.url.substr(7);
    struct stat st {};
    // The path is tried as written first, so a file whose name really contains "%20" is found. The
    // unescaped form is used only if it exists, which keeps the original path in the error text.
    if (::stat(path.c_str(), &st) != 0) {
        std::string decoded = CurlSupport::Unescape(path);
        if (::stat(decoded.c_str(), &st) == 0) path = decoded;
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        job.result = WebRequest::Result::ConnectionError;
        job.error = "Cannot open file: " + path;
        return;
    }
    job.expected = static_cast<int64_t>(st.st_size);
    // Checked from the file size before anything is read. HEAD is exempt because it loads no body.
    if (job.maxBodyBytes > 0 && static_cast<uint64_t>(st.st_size) > job.maxBodyBytes &&
        job.method != "HEAD") {
        job.result = WebRequest::Result::DataProcessingError;
        job.error = "Response larger than " + std::to_string(job.maxBodyBytes) + " bytes";
        return;
    }
    if (job.method != "HEAD") {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            job.result = WebRequest::Result::ConnectionError;
            job.error = "Cannot read file: " + path + " (" + std::strerror(errno) + ")";
            return;
        }
        job.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        job.received = job.body.size();
    }
    job.responseHeaders.emplace_back("Content-Length", std::to_string(st.st_size));
    job.result = WebRequest::Result::Success;
}

void WebRequestSystem::FinishJob(const std::shared_ptr<WebRequestJob>& job, int curlCode) {
    long code = 0;
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &code);
    job->responseCode = code;
    job->responseHeaders = std::move(job->pendingHeaders);
    // Tested first because the refused chunk also makes libcurl report an error, which would
    // otherwise end as ConnectionError.
    if (job->bodyTooLarge) {
        job->result = WebRequest::Result::DataProcessingError;
        job->error = "Response larger than " + std::to_string(job->maxBodyBytes) + " bytes";
        job->body.clear();
    } else if (curlCode != CURLE_OK) {
        job->result = WebRequest::Result::ConnectionError;
        if (curlCode == CURLE_OPERATION_TIMEDOUT)
            job->error = "Request timeout";
        else
            job->error = job->errbuf[0] ? std::string(job->errbuf)
                                        : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    } else if (code >= 400) {
        job->result = WebRequest::Result::ProtocolError;
        job->error = "HTTP/1.1 " + std::to_string(code);
    } else {
        job->result = WebRequest::Result::Success;
    }
    curl_multi_remove_handle(multi_, job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    curl_slist_free_all(static_cast<curl_slist*>(job->headerList));
    job->headerList = nullptr;
    // Decoding happens before the lock is taken, so a slow decoder does not hold up the main
    // thread. Once the job is in finished_ the main thread may read it, so nothing may write to it
    // afterwards.
    Decode(*job);
    std::lock_guard<std::mutex> lk(mutex_);
    finished_.push_back(job);
}

}  // namespace Engine
