#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>

#include "server/HttpServer.h"

namespace ContentTools {

// A static file server for a content folder: GET and HEAD, Content-Length, single byte ranges (206,
// and 416 past the end), plus faults on demand so the game's download code can be tested against a
// server that misbehaves the way real networks do.
class ContentServer {
public:
    struct Options {
        std::string root;
        std::string bind = "127.0.0.1";
        int port = 0;
        // Faults. Each request draws its own dice.
        double dropProbability = 0;   // close the connection partway through the body...
        int64_t dropAfterBytes = 0;   // ...after this many bytes (0: at a random point inside the body)
        double errorProbability = 0;  // answer 500 instead
        bool ignoreRanges = false;    // answer every GET with 200 and the whole file
        int delayPerChunkMs = 0;      // pause after each chunk of the body
        size_t chunkSize = 16384;
        bool sendContentLength = true;  // false: bodies end with the connection
        uint64_t seed = 0;              // 0: a random seed
        int maxConnections = 64;
    };

    // Seen by an observer before the answer is chosen; for tests that check what clients ask.
    using Observer = std::function<void(const HttpRequest&)>;

    ContentServer() = default;
    ~ContentServer() { Stop(); }

    bool Start(const Options& options, std::string* error = nullptr);
    void Stop() { server_.Stop(); }
    int port() const { return server_.port(); }
    std::string baseUrl() const { return server_.baseUrl(); }
    void SetObserver(Observer o);

    // Answers one request as the running server would (without faults when `faults` is false).
    void Handle(const HttpRequest& req, HttpResponse& resp, bool faults = true);

    // Resolves a request path inside the root; empty when it would leave it or names no file.
    std::string Resolve(const std::string& requestPath) const;

    HttpServer& http() { return server_; }
    int64_t drops() const { return drops_.load(); }
    int64_t errors() const { return errors_.load(); }

    static std::string ContentType(const std::string& path);

private:
    double Roll();
    int64_t RollBelow(int64_t n);

    Options options_;
    std::string canonicalRoot_;
    HttpServer server_;
    std::mutex rngMutex_;
    std::mt19937_64 rng_;
    std::mutex observerMutex_;
    Observer observer_;
    std::atomic<int64_t> drops_{0};
    std::atomic<int64_t> errors_{0};
};

}  // namespace ContentTools
