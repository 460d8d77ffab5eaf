#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "server/HttpRequest.h"
#include "server/HttpResponse.h"
#include "server/Transport.h"

namespace ServerTools {

class ConnectionServer;

// One answered request, for an access log.
struct AccessEntry {
    std::string peer;
    std::string method;
    std::string target;
    int status = 0;
    int64_t bodyBytes = 0;  // as announced; -1 when the body ends with the connection
    double ms = 0;          // from the end of the head to the end of the answer
};

// The HTTP/1.1 server our reference servers share (content server, account server), on
// cpp-httplib: it binds loopback addresses only, listens on a free port when asked for port 0,
// runs each connection on its own thread, and keeps every client within its limits: a deadline
// for a whole request head, an idle keep-alive time-out, a cap on connections per client address
// and in all. Heads are checked before the library reads them (see RequestHead). Handlers run on
// connection threads and see every method, HEAD included.
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    using AccessLog = std::function<void(const AccessEntry&)>;

    struct Options {
        std::string bind = "127.0.0.1";
        int port = 0;  // 0: any free port
        int maxConnections = 256;
        int maxConnectionsPerClient =
            48;                       // a game runs 20 downloads at once, each briefly on two connections
        int headerTimeoutMs = 10000;  // the whole head, from its first byte
        int idleTimeoutMs = 5000;     // waiting for a request on an open connection
        int readTimeoutMs = 5000;     // longest silence inside a request body
        int bodyTimeoutMs = 30000;    // a whole request body
        int writeTimeoutMs = 10000;   // longest wait to send
        int maxRequestsPerConnection = 100000;
        size_t maxHeaderBytes = 16384;
        size_t maxTargetBytes = 4096;
        size_t maxBodyBytes = 1 << 20;
        AccessLog accessLog;
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts accepting. Only loopback addresses are accepted for `bind`.
    bool Start(Handler handler, const Options& options, std::string* error = nullptr);
    void Stop();
    bool running() const { return running_.load(); }

    // Sets the server up without listening: Serve then runs connections the caller brings.
    void Prepare(Handler handler, const Options& options);
    // Runs one connection to its end on the calling thread, as an accepted one would be.
    void Serve(Transport& transport);

    int port() const { return port_; }
    std::string baseUrl() const;

    // Counters for tests and benchmarks.
    int64_t requestCount() const;
    int activeRequests() const;
    int maxActiveRequests() const;
    void ResetCounters();
    int openConnections() const;
    int64_t refusedConnections() const;  // over a connection limit
    int64_t headerTimeouts() const;      // heads not complete in time
    int64_t idleCloses() const;          // keep-alive connections closed for silence
    int64_t badRequests() const;         // heads refused before the library saw them

    static bool IsLoopbackAddress(const std::string& address);

private:
    std::unique_ptr<ConnectionServer> server_;
    Options options_;
    std::thread listenThread_;
    std::atomic<bool> running_{false};
    int port_ = 0;
};

}  // namespace ServerTools
