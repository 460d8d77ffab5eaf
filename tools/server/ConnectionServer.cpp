/*
 * Runs each accepted connection from admission to close, with cpp-httplib parsing requests and
 * sending answers. Serve loops over the requests of one connection: it waits, reads and vets a
 * head, then calls process_request, which comes back through Dispatch to the handler and through
 * Answer to the body provider. The thread-local current_ carries the Exchange of the request from
 * Serve to Dispatch and the logger, and brings back the wish to close. Shutdown sets stopping_,
 * wakes delayed bodies and interrupts each registered transport, so that the loops end.
 */
#include "server/ConnectionServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "Engine/Core/Log.h"
#include "server/ConnectionStream.h"
#include "server/ConnectionThreads.h"
#include "server/RequestHead.h"
#include "server/SocketTransport.h"

namespace ServerTools {
using Clock = std::chrono::steady_clock;

namespace {
constexpr const char* kLog = "HttpServer";

// Connections refused for being over a limit still need a thread for the moment it takes to refuse.
constexpr size_t kRefusalThreads = 64;

const char* Phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// An answer the server gives on its own, before or instead of the library: the connection ends after it.
std::string Refusal(int status) {
    std::string s = "HTTP/1.1 " + std::to_string(status) + " " + Phrase(status) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n";
    if (status == 503) s += "Retry-After: 1\r\n";
    return s + "\r\n";
}

// The body of one answer, as the content providers read it.
struct Source {
    std::string body;
    std::shared_ptr<FileHandle> file;
    int64_t fileOffset = 0;
    int64_t length = 0;
    int64_t dropAfter = -1;
    int delayMs = 0;
    size_t chunk = 16384;
};

// Answer drops these from the handler's headers, because the library writes the framing itself
// from the kind of content provider it is given.
bool IsFramingHeader(const std::string& n) {
    return EqualsIgnoreCase(n, "Content-Length") || EqualsIgnoreCase(n, "Transfer-Encoding") ||
           EqualsIgnoreCase(n, "Connection") || EqualsIgnoreCase(n, "Keep-Alive");
}
}  // namespace

struct ConnectionServer::Exchange {
    HeaderList held;  // the Range headers taken out of the head
    std::string peer;
    Clock::time_point start;
    bool close = false;     // end the connection after this answer
    bool abortive = false;  // ...with a reset, when the body is dropped on purpose
    int64_t bodyBytes = 0;
};

// Set by Serve for as long as it handles requests; null on a thread that is not inside that loop.
thread_local ConnectionServer::Exchange* ConnectionServer::current_ = nullptr;

ConnectionServer::ConnectionServer(const HttpServer::Options& options, HttpServer::Handler handler)
    : options_(options),
      handler_(std::move(handler)),
      limiter_(std::max(1, options.maxConnections), std::max(1, options.maxConnectionsPerClient)) {
    const size_t threads = static_cast<size_t>(std::max(1, options.maxConnections)) + kRefusalThreads;
    new_task_queue = [threads] { return new ConnectionThreads(threads); };
    // No SO_REUSEPORT (the library's default): another process must never share our port.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_keep_alive_max_count(static_cast<size_t>(std::max(1, options.maxRequestsPerConnection)));
    // The library counts in whole seconds, so milliseconds are rounded up: 1500 becomes 2, and the
    // least is 1.
    set_keep_alive_timeout(std::max<time_t>(1, (options.idleTimeoutMs + 999) / 1000));
    set_payload_max_length(options.maxBodyBytes);

    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    Get(".*", dispatch);  // HEAD too
    Post(".*", dispatch);
    Put(".*", dispatch);
    Patch(".*", dispatch);
    Delete(".*", dispatch);
    Options(".*", dispatch);
    // Methods the library has no route for still reach the handler, which answers them.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "CONNECT" || req.method == "TRACE" || req.method == "PRI") {
            Dispatch(req, res);
            return HandlerResponse::Handled;
        }
        return HandlerResponse::Unhandled;
    });
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!options_.accessLog || !current_) return;
        AccessEntry e;
        e.peer = current_->peer;
        e.method = req.method;
        e.target = req.target;
        e.status = res.status;
        // -1 when Answer sent the body without a known length.
        e.bodyBytes = current_->bodyBytes;
        e.ms = std::chrono::duration<double, std::milli>(Clock::now() - current_->start).count();
        options_.accessLog(e);
    });
}

bool ConnectionServer::Pause(int ms) {
    std::unique_lock<std::mutex> lk(pauseMutex_);
    // wait_for gives the predicate's value, so a stop seen even before waiting returns false at
    // once.
    return !pauseCv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void ConnectionServer::Shutdown() {
    // The flag goes up before either lock is taken. A Pause that has just tested it must be
    // waiting by the time pauseMutex_ is free, so the notify below reaches it; a Serve that takes
    // openMutex_ later sees the flag and does not register.
    stopping_ = true;
    { std::lock_guard<std::mutex> lk(pauseMutex_); }
    pauseCv_.notify_all();
    std::lock_guard<std::mutex> lk(openMutex_);
    for (Transport* t : open_) t->Interrupt();
}

ConnectionServer::~ConnectionServer() {
    if (placeholder_ >= 0) {
        // Cleared before the close so that the base class is not left with a dead descriptor.
        svr_sock_ = INVALID_SOCKET;
        ::close(placeholder_);
    }
}

void ConnectionServer::ServeWithoutListener() {
    if (placeholder_ >= 0 || svr_sock_ != INVALID_SOCKET) return;
    placeholder_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // never bound, never listened on
    svr_sock_ = placeholder_;
}

void ConnectionServer::RaiseBacklog(int backlog) {
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, backlog);  // a listening socket takes a new backlog
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    SocketTransport transport(sock);
    Serve(transport);
    return true;
}

void ConnectionServer::Serve(Transport& transport) {
    {
        std::lock_guard<std::mutex> lk(openMutex_);
        // Test and insert share one lock with Shutdown, so a connection is either turned away here
        // or found in open_ and interrupted.
        if (stopping_) {
            transport.Close(false);
            return;
        }
        open_.insert(&transport);
    }
    // Unregisters before closing, so Shutdown cannot interrupt a transport that is closed or,
    // after Serve returns, destroyed.
    auto leave = [&](bool abortive) {
        {
            std::lock_guard<std::mutex> lk(openMutex_);
            open_.erase(&transport);
        }
        transport.Close(abortive);
    };
    ConnectionStream::Timeouts timeouts;
    timeouts.readMs = options_.readTimeoutMs;
    timeouts.writeMs = options_.writeTimeoutMs;
    timeouts.bodyMs = options_.bodyTimeoutMs;
    ConnectionStream stream(transport, timeouts);

    const std::string peer = transport.PeerAddress();
    if (limiter_.Admit(peer) != ClientLimiter::Admission::Admitted) {
        ++refused;
        Engine::Log::Debug(kLog, "connection from ", peer, " refused: over the connection limit");
        stream.Send(Refusal(503));
        leave(false);
        return;
    }

    Exchange x;
    // Points at a local, so it must be null again before Serve returns and the thread takes
    // another connection.
    current_ = &x;
    bool abortive = false;
    RequestHead::Limits limits;
    limits.maxTargetBytes = options_.maxTargetBytes;
    for (int n = 0; n < options_.maxRequestsPerConnection && !stopping_; ++n) {
        Transport::Wait w = stream.WaitForRequest(options_.idleTimeoutMs);
        if (w != Transport::Wait::Ready) {
            // Only a time-out counts as an idle close; a peer that hung up does not.
            if (w == Transport::Wait::TimedOut) ++idleCloses;
            break;
        }
        std::string head;
        ConnectionStream::Head h = stream.ReadHead(head, options_.headerTimeoutMs, options_.maxHeaderBytes);
        if (h == ConnectionStream::Head::TimedOut) {
            ++headerTimeouts;
            Engine::Log::Debug(kLog, "request head from ", peer, " not complete in time");
            stream.Send(Refusal(408));
            break;
        }
        if (h == ConnectionStream::Head::TooLarge) {
            ++badRequests;
            stream.Send(Refusal(431));
            break;
        }
        if (h != ConnectionStream::Head::Ok) break;

        // Assigned in place, so current_ stays valid while the close, abortive and held values of
        // the last request are cleared. The clock starts after the head has arrived, so the logged
        // time leaves out the wait for it.
        x = Exchange{};
        x.peer = peer;
        x.start = Clock::now();
        std::string why;
        // Vet runs before the library sees the head and moves its Range headers to held. After a
        // refusal the connection ends, since any body of the rejected request is left unread.
        RequestHead::Verdict v = RequestHead::Vet(head, x.held, limits, &why);
        if (v != RequestHead::Verdict::Ok) {
            ++badRequests;
            Engine::Log::Debug(kLog, "request from ", peer, " refused: ", why);
            stream.Send(Refusal(RequestHead::StatusOf(v)));
            break;
        }
        stream.BeginRequest(std::move(head));
        // Tells the library that no request follows: with a maximum of 100, true from n = 99.
        const bool last = n + 1 >= options_.maxRequestsPerConnection || stopping_;
        bool closed = false;
        int now = ++active;
        int prev = maxActive.load();
        // A failed exchange reloads prev with the current maximum, so the loop ends once now is
        // stored or another thread has stored as much or more.
        while (now > prev && !maxActive.compare_exchange_weak(prev, now)) {
        }
        bool ok = process_request(stream, last, closed, [&x](httplib::Request& r) {
            // Put back once the library has parsed the head, so the handler sees them and the
            // library has not acted on them.
            for (auto& [name, value] : x.held) r.headers.emplace(name, value);
            // Bodies go out as the handler made them, never compressed on the way.
            r.headers.erase("Accept-Encoding");
        });
        --active;
        // The reset is taken only when the library reports failure; a request that went through
        // closes normally.
        if (!ok) {
            abortive = x.abortive;
            break;
        }
        if (closed || last || x.close) break;
    }
    current_ = nullptr;
    limiter_.Release(peer);
    leave(abortive);
}

void ConnectionServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
    // Stands in when no Serve loop is running on this thread; peer is then empty.
    Exchange fallback;
    Exchange& x = current_ ? *current_ : fallback;
    HttpRequest q;
    q.method = req.method;
    q.target = req.target;
    q.path = req.path;
    size_t qm = req.target.find('?');
    if (qm != std::string::npos) q.query = req.target.substr(qm + 1);
    q.version = req.version;
    for (auto& [name, value] : req.headers) {
        // The library files the peer's address among the headers; it is in `peer`.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
        q.headers.emplace_back(name, value);
    }
    q.body = req.body;
    q.peer = x.peer;
    ++requests;

    HttpResponse r;
    // An exception becomes a 500 on a fresh response, so headers or a body the handler had begun
    // are dropped.
    try {
        handler_(q, r);
    } catch (const std::exception& e) {
        r = HttpResponse{};
        r.status = 500;
        r.body = e.what();
    } catch (...) {
        r = HttpResponse{};
        r.status = 500;
    }
    Answer(r, req, res, x);
}

void ConnectionServer::Answer(HttpResponse& r, const httplib::Request& req, httplib::Response& res,
                              Exchange& x) {
    (void)req;
    res.status = r.status;
    std::string type;
    for (auto& [name, value] : r.headers) {
        if (EqualsIgnoreCase(name, "Content-Type")) {
            // Kept aside because the content-provider calls below take the type as an argument;
            // with several, the last one wins.
            type = value;
        } else if (!IsFramingHeader(name)) {
            res.set_header(name.c_str(), value);  // refuses values that would break the head
        }
    }
    if (type.empty()) type = "application/octet-stream";
    if (r.close) x.close = true;
    x.abortive = r.dropAbortive;

    // Shared, because the library calls the provider after Answer has returned and r is gone.
    auto src = std::make_shared<Source>();
    src->body = std::move(r.body);
    src->file = r.file;
    src->fileOffset = r.fileOffset;
    src->length = r.file ? r.fileLength : static_cast<int64_t>(src->body.size());
    src->dropAfter = r.dropAfter;
    src->delayMs = r.delayPerChunkMs;
    src->chunk = r.chunkSize == 0 ? 16384 : r.chunkSize;

    // One piece of the body per call, from `offset`; false ends the connection where it stands.
    auto piece = [this, src](size_t offset, httplib::DataSink& sink) -> bool {
        const int64_t off = static_cast<int64_t>(offset);
        // Where sending stops: a length of 1000 with dropAfter 300 gives 300, while -1 or a value
        // of 1000 or more gives the full length.
        const int64_t limit =
            src->dropAfter >= 0 && src->dropAfter < src->length ? src->dropAfter : src->length;
        // Tested against length, not limit, so done() marks only a complete body; a cut one falls
        // to the next test and fails.
        if (off >= src->length) {
            sink.done();
            return true;
        }
        if (off >= limit) return false;  // dropped on purpose
        const size_t n =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(src->chunk), limit - off));
        bool wrote;
        if (src->file) {
            std::string buf(n, '\0');
            if (!src->file->ReadAt(buf.data(), n, static_cast<off_t>(src->fileOffset + off))) return false;
            wrote = sink.write(buf.data(), n);
        } else {
            wrote = sink.write(src->body.data() + off, n);
        }
        if (!wrote) return false;
        // No wait after the last piece. A server stop during the wait ends the body here.
        if (src->delayMs > 0 && off + static_cast<int64_t>(n) < limit && !Pause(src->delayMs)) return false;
        return true;
    };

    if (r.chunked) {
        x.bodyBytes = -1;
        res.set_chunked_content_provider(type.c_str(), piece);
    } else if (!r.sendContentLength) {
        x.bodyBytes = -1;
        x.close = true;  // the close marks the body's end
        res.set_content_provider(type.c_str(), piece);
    } else {
        x.bodyBytes = src->length;
        if (src->length == 0) {
            res.set_header("Content-Type", type);  // the library announces the empty body
            return;
        }
        res.set_content_provider(
            static_cast<size_t>(src->length), type.c_str(),
            [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); });
    }
}

}  // namespace ServerTools
