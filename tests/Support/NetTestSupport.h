#pragma once
// Helpers for tests that talk to real servers on 127.0.0.1 (link rh_content_server).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpServer.h"

namespace rhtest {

// Polls `pred` (running `step` between polls, e.g. one engine frame) until it holds or `seconds`
// of real time pass. Returns whether it held.
inline bool WaitFor(const std::function<bool()>& pred, double seconds = 10.0,
                    const std::function<void()>& step = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return pred();
        if (step) step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

inline std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// What a scripted server was asked.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string range;  // the Range header, "" when none
    std::string body;
    ServerTools::HeaderList headers;
};

// An HttpServer on 127.0.0.1 whose answers come from a test's function; it records every request.
class ScriptedServer {
public:
    using Script = std::function<void(const ServerTools::HttpRequest&, ServerTools::HttpResponse&)>;

    explicit ScriptedServer(Script script, ServerTools::HttpServer::Options options = {})
        : script_(std::move(script)) {
        std::string err;
        bool ok = server_.Start(
            [this](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
                {
                    std::lock_guard<std::mutex> lk(m_);
                    seen_.push_back({q.method, q.path, q.Header("Range"), q.body, q.headers});
                }
                script_(q, r);
            },
            options, &err);
        EXPECT_TRUE(ok) << err;
    }
    ~ScriptedServer() { server_.Stop(); }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    std::vector<SeenRequest> seen() const {
        std::lock_guard<std::mutex> lk(m_);
        return seen_;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lk(m_);
        return seen_.size();
    }
    ServerTools::HttpServer& http() { return server_; }

private:
    Script script_;
    ServerTools::HttpServer server_;
    mutable std::mutex m_;
    std::vector<SeenRequest> seen_;
};

// ---- raw connections, for what no HTTP client would send or accept ----------------------------

// A TCP connection to 127.0.0.1:port from the loopback source address `from` (any when empty); -1
// when it fails. The whole 127/8 block is loopback, so tests can play many client addresses.
inline int RawConnect(int port, const std::string& from = "") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!from.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &src.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool RawSend(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// What arrives until the peer closes (closed = true) or `seconds` pass.
inline std::string RawReadAll(int fd, double seconds, bool* closed = nullptr) {
    std::string out;
    if (closed) *closed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[8192];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            return out;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

// What arrives until it holds `needle` (true), the peer closes or `seconds` pass (false).
inline bool RawReadUntil(int fd, const std::string& needle, double seconds, std::string* got = nullptr) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (out.find(needle) == std::string::npos) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[8192];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    if (got) *got = out;
    return out.find(needle) != std::string::npos;
}

// Sends `request` on a fresh connection and returns everything the server sent until it closed
// (or `seconds` passed).
inline std::string RawExchange(int port, const std::string& request, double seconds = 5.0,
                               const std::string& from = "") {
    int fd = RawConnect(port, from);
    if (fd < 0) return {};
    RawSend(fd, request);
    std::string out = RawReadAll(fd, seconds);
    ::close(fd);
    return out;
}

// The status code of the first answer in `raw`, 0 when there is none.
inline int RawStatus(const std::string& raw) {
    if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12) return 0;
    return std::atoi(raw.c_str() + 9);
}

// A server on 127.0.0.1 that answers with bytes a test writes itself: conflicting lengths, bodies
// cut short, resets. `script(fd, head, index)` gets each request's head (through its blank line)
// and writes the answer; the connection then closes in order, unless the script reset it
// (RawReset) or closed it.
class RawServer {
public:
    using Script = std::function<void(int fd, const std::string& head, int index)>;

    explicit RawServer(Script script) : script_(std::move(script)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(listen_, 64);
        socklen_t len = sizeof(a);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~RawServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> heads() const {
        std::lock_guard<std::mutex> lk(m_);
        return heads_;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lk(m_);
        return heads_.size();
    }

private:
    void Loop() {
        while (!stop_) {
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            // One request per connection: every answer here ends its connection.
            std::string head;
            char c;
            while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
            int index;
            {
                std::lock_guard<std::mutex> lk(m_);
                index = static_cast<int>(heads_.size());
                heads_.push_back(head);
            }
            closed_ = false;
            script_(fd, head, index);
            if (!closed_) {
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            }
        }
    }

public:
    // Ends the connection with a reset, as a broken network would; for scripts.
    void Reset(int fd) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        closed_ = true;
    }

private:
    Script script_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool closed_ = false;
    mutable std::mutex m_;
    std::vector<std::string> heads_;
};

// A w x h RGBA PNG filled with one colour (link ZLIB::ZLIB).
inline std::string MakePng(int w, int h, uint32_t rgba = 0xFF0000FF) {
    auto be32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        return s;
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string td = type + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()));
        return be32(static_cast<uint32_t>(data.size())) + td + be32(static_cast<uint32_t>(crc));
    };
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x) raw += be32(rgba);
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::string z(zlen, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    z.resize(zlen);
    std::string ihdr = be32(static_cast<uint32_t>(w)) + be32(static_cast<uint32_t>(h)) +
                       std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// A free TCP port on 127.0.0.1 (free when asked; good enough for a test's own helper process).
inline int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool CanConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
}

// `openssl s_server -www` on 127.0.0.1 with a fresh self-signed certificate for 127.0.0.1: a TLS peer
// that standard validation must refuse unless its certificate is trusted explicitly.
class SelfSignedTlsServer {
public:
    explicit SelfSignedTlsServer(const std::string& dir) {
        cert_ = dir + "/tls-cert.pem";
        std::string key = dir + "/tls-key.pem";
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert_ +
                          "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return;
        port_ = FreePort();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            std::string accept = "127.0.0.1:" + std::to_string(port_);
            ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
                     cert_.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ready_ = pid_ > 0 && WaitFor([&] { return CanConnect(port_); }, 10.0);
    }
    ~SelfSignedTlsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& certPath() const { return cert_; }

private:
    std::string cert_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// An https server on 127.0.0.1 (cpp-httplib) with a throwaway self-signed certificate for 127.0.0.1,
// made by openssl when the test starts; trust it with Engine::CurlSupport::SetCaBundle(certPath()).
// The test's handler gives every answer.
class TlsServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TlsServer(const std::string& dir, Handler handler) {
        cert_ = dir + "/tls-server-cert.pem";
        const std::string key = dir + "/tls-server-key.pem";
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert_ +
                          "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return;
        server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key.c_str());
        if (!server_->is_valid()) return;
        server_->Get(".*", std::move(handler));
        // One request per connection, so that stopping never waits for a client's idle connection.
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        ready_ = WaitFor([&] { return server_->is_running(); }, 10.0);
    }
    ~TlsServer() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    bool ready() const { return ready_; }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::string& certPath() const { return cert_; }

private:
    std::string cert_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    bool ready_ = false;
};

}  // namespace rhtest
