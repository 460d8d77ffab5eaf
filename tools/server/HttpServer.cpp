#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

namespace ContentTools {
namespace {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Sends everything or fails; never raises SIGPIPE when the client has gone.
bool SendAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (EqualsIgnoreCase(it->first, name)) return it->second;
    return {};
}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::IsLoopbackAddress(const std::string& address) {
    in_addr a4{};
    if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, address.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return address == "localhost";
}

std::string HttpServer::StatusPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string HttpServer::baseUrl() const {
    std::string host = options_.bind == "localhost" ? "127.0.0.1" : options_.bind;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

void HttpServer::ResetCounters() {
    requests_ = 0;
    maxActiveRequests_ = activeRequests_.load();
}

bool HttpServer::Start(Handler handler, const Options& options, std::string* error) {
    auto fail = [&](const std::string& e) {
        if (error) *error = e;
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    if (running_) return fail("already running");
    if (!IsLoopbackAddress(options.bind))
        return fail("only loopback addresses can be served: " + options.bind);
    handler_ = std::move(handler);
    options_ = options;
    std::string host = options.bind == "localhost" ? "127.0.0.1" : options.bind;

    sockaddr_storage ss{};
    socklen_t len = 0;
    int family = AF_INET;
    if (host.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(options.port));
        inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
        len = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(options.port));
        inet_pton(AF_INET, host.c_str(), &a->sin_addr);
        len = sizeof(sockaddr_in);
    }
    listenFd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&ss), len) != 0)
        return fail("bind " + host + ":" + std::to_string(options.port) + ": " + std::strerror(errno));
    if (::listen(listenFd_, 256) != 0) return fail(std::string("listen: ") + std::strerror(errno));
    sockaddr_storage bound{};
    socklen_t blen = sizeof(bound);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &blen);
    port_ = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                               : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    running_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void HttpServer::Stop() {
    if (!running_.exchange(false)) return;
    // Wakes the accept loop's poll at once.
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard<std::mutex> lk(connMutex_);
        for (auto& c : connections_)
            if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
    ReapConnections(true);
}

void HttpServer::ReapConnections(bool all) {
    std::list<Connection> finished;
    {
        std::lock_guard<std::mutex> lk(connMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || it->done) {
                auto next = std::next(it);
                finished.splice(finished.end(), connections_, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c.thread.joinable()) c.thread.join();
}

void HttpServer::AcceptLoop() {
    while (running_) {
        ReapConnections(false);
        size_t open = 0;
        {
            std::lock_guard<std::mutex> lk(connMutex_);
            open = connections_.size();
        }
        if (open >= static_cast<size_t>(options_.maxConnections)) {
            // Full: leave newcomers in the backlog until a connection ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd p{listenFd_, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        timeval tv{options_.idleTimeoutMs / 1000, (options_.idleTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        std::lock_guard<std::mutex> lk(connMutex_);
        connections_.emplace_back();
        Connection& c = connections_.back();
        c.fd = fd;
        c.thread = std::thread([this, &c] {
            Serve(c);
            {
                std::lock_guard<std::mutex> lk2(connMutex_);
                ::close(c.fd);
                c.fd = -1;
            }
            c.done = true;
        });
    }
}

bool HttpServer::ReadRequest(int fd, std::string& buffer, HttpRequest& req, bool& bad) {
    bad = false;
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > options_.maxHeaderBytes) {
            bad = true;
            return false;
        }
        char tmp[4096];
        ssize_t n = ::recv(fd, tmp, sizeof(tmp), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer.append(tmp, static_cast<size_t>(n));
    }
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);

    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t s1 = first.find(' ');
    size_t s2 = first.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) {
        bad = true;
        return false;
    }
    req.method = first.substr(0, s1);
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    req.version = first.substr(s2 + 1);
    if (req.version.rfind("HTTP/1.", 0) != 0 || req.target.empty()) {
        bad = true;
        return false;
    }
    size_t q = req.target.find('?');
    req.path = PercentDecode(req.target.substr(0, q));
    if (q != std::string::npos) req.query = req.target.substr(q + 1);

    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        pos = e + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            bad = true;
            return false;
        }
        req.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    if (!req.Header("Transfer-Encoding").empty()) {
        bad = true;  // chunked uploads are not needed by anything we serve
        return false;
    }
    std::string cl = req.Header("Content-Length");
    if (!cl.empty()) {
        size_t want = 0;
        try {
            want = static_cast<size_t>(std::stoull(cl));
        } catch (...) {
            bad = true;
            return false;
        }
        if (want > options_.maxBodyBytes) {
            bad = true;
            return false;
        }
        while (buffer.size() < want) {
            char tmp[4096];
            ssize_t n = ::recv(fd, tmp, sizeof(tmp), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer.append(tmp, static_cast<size_t>(n));
        }
        req.body = buffer.substr(0, want);
        buffer.erase(0, want);
    }
    return true;
}

bool HttpServer::WriteResponse(int fd, const HttpRequest& req, HttpResponse& resp) {
    const bool head = req.method == "HEAD";
    const int64_t bodyLen = resp.BodyLength();
    std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " +
                      (resp.reason.empty() ? StatusPhrase(resp.status) : resp.reason) + "\r\n";
    bool hasLength = false;
    for (auto& [n, v] : resp.headers) {
        if (EqualsIgnoreCase(n, "Content-Length")) hasLength = true;
        out += n + ": " + v + "\r\n";
    }
    if (resp.sendContentLength && !hasLength) out += "Content-Length: " + std::to_string(bodyLen) + "\r\n";
    if (!resp.sendContentLength && !hasLength) resp.close = true;  // the close marks the body's end
    if (EqualsIgnoreCase(req.Header("Connection"), "close") || req.version == "HTTP/1.0") resp.close = true;
    out += resp.close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!SendAll(fd, out.data(), out.size())) return false;
    if (head || bodyLen == 0) return !resp.close;

    const int64_t limit = resp.dropAfter >= 0 && resp.dropAfter < bodyLen ? resp.dropAfter : bodyLen;
    const size_t chunk = resp.chunkSize == 0 ? 16384 : resp.chunkSize;
    std::ifstream file;
    if (!resp.filePath.empty()) {
        file.open(resp.filePath, std::ios::binary);
        if (!file) return false;
        file.seekg(resp.fileOffset);
    }
    std::vector<char> buf(chunk);
    int64_t sent = 0;
    while (sent < limit && running_) {
        size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), limit - sent));
        const char* data;
        if (file.is_open()) {
            file.read(buf.data(), static_cast<std::streamsize>(n));
            if (file.gcount() != static_cast<std::streamsize>(n)) return false;
            data = buf.data();
        } else {
            data = resp.body.data() + sent;
        }
        if (!SendAll(fd, data, n)) return false;
        sent += static_cast<int64_t>(n);
        if (resp.delayPerChunkMs > 0 && sent < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(resp.delayPerChunkMs));
    }
    if (sent < bodyLen) return false;  // dropped on purpose: the connection ends mid-body
    return !resp.close;
}

void HttpServer::Serve(Connection& c) {
    std::string buffer;
    for (int i = 0; i < options_.maxRequestsPerConnection && running_; ++i) {
        HttpRequest req;
        bool bad = false;
        if (!ReadRequest(c.fd, buffer, req, bad)) {
            if (bad) {
                const char* msg =
                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                SendAll(c.fd, msg, std::strlen(msg));
            }
            return;
        }
        ++requests_;
        int now = ++activeRequests_;
        int prev = maxActiveRequests_.load();
        while (now > prev && !maxActiveRequests_.compare_exchange_weak(prev, now)) {
        }
        HttpResponse resp;
        try {
            handler_(req, resp);
        } catch (const std::exception& e) {
            resp = HttpResponse{};
            resp.status = 500;
            resp.body = e.what();
        }
        bool keep = WriteResponse(c.fd, req, resp);
        --activeRequests_;
        if (!keep) {
            ::shutdown(c.fd, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace ContentTools
