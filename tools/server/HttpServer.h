#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ContentTools {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // percent-decoded path without the query
    std::string query;
    std::string version;  // "HTTP/1.1"
    HeaderList headers;
    std::string body;
    std::string Header(const std::string& name) const;  // case-insensitive; empty when absent
};

// What a handler answers. The body comes from memory or from a slice of a file; the server streams it
// in chunks and can be told to misbehave (stop early, dawdle) for fault tests.
struct HttpResponse {
    int status = 200;
    std::string reason;  // empty: the standard phrase
    HeaderList headers;
    std::string body;
    std::string filePath;  // when set, the body is bytes [fileOffset, fileOffset + fileLength) of it
    int64_t fileOffset = 0;
    int64_t fileLength = 0;
    bool sendContentLength = true;  // false: the body ends when the connection closes
    int64_t dropAfter = -1;         // 0 or more: close the connection after this many body bytes
    int delayPerChunkMs = 0;
    size_t chunkSize = 16384;
    bool close = false;  // close the connection after this answer

    int64_t BodyLength() const { return filePath.empty() ? static_cast<int64_t>(body.size()) : fileLength; }
};

// A small HTTP/1.1 server on a loopback address: one thread per connection (bounded), keep-alive,
// bounded header sizes, request counts and idle times. Handlers run on connection threads.
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    struct Options {
        std::string bind = "127.0.0.1";
        int port = 0;  // 0: any free port
        int maxConnections = 64;
        int idleTimeoutMs = 5000;
        int maxRequestsPerConnection = 100000;
        size_t maxHeaderBytes = 16384;
        size_t maxBodyBytes = 1 << 20;
    };

    HttpServer() = default;
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts accepting. Only loopback addresses are accepted for `bind`.
    bool Start(Handler handler, const Options& options, std::string* error = nullptr);
    void Stop();
    bool running() const { return running_.load(); }

    int port() const { return port_; }
    std::string baseUrl() const;

    // Counters for tests and benchmarks.
    int64_t requestCount() const { return requests_.load(); }
    int activeRequests() const { return activeRequests_.load(); }
    int maxActiveRequests() const { return maxActiveRequests_.load(); }
    void ResetCounters();

    static bool IsLoopbackAddress(const std::string& address);
    static std::string StatusPhrase(int status);

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void Serve(Connection& c);
    bool ReadRequest(int fd, std::string& buffer, HttpRequest& req, bool& bad);
    bool WriteResponse(int fd, const HttpRequest& req, HttpResponse& resp);
    void ReapConnections(bool all);

    Handler handler_;
    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
    std::mutex connMutex_;
    std::list<Connection> connections_;
    std::atomic<int64_t> requests_{0};
    std::atomic<int> activeRequests_{0};
    std::atomic<int> maxActiveRequests_{0};
};

}  // namespace ContentTools
