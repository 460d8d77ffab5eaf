#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "server/HttpServer.h"
#include "server/RootFolder.h"

namespace ContentTools {

using ServerTools::HttpRequest;
using ServerTools::HttpResponse;

// A static file server for a content folder: GET and HEAD, Content-Length, a strong ETag and
// Last-Modified, single byte ranges (206, and 416 for ranges it cannot satisfy) with If-Range,
// plus faults on demand so the game's download code can be tested against a server that
// misbehaves the way real networks do. Files are opened beneath the folder without following
// links (RootFolder).
class ContentServer {
public:
    struct Options {
        std::string root;
        ServerTools::HttpServer::Options server;  // address, port, connection limits
        // Faults. Each request draws its own dice.
        double dropProbability = 0;   // end the connection partway through the body...
        int64_t dropAfterBytes = 0;   // ...after this many bytes (0: at a random point inside the body)
        bool dropReset = false;       // ...with a reset instead of an orderly close
        double errorProbability = 0;  // answer 500 instead
        bool ignoreRanges = false;    // answer every GET with 200 and the whole file
        int delayPerChunkMs = 0;      // pause after each chunk of the body
        size_t chunkSize = 16384;
        bool sendContentLength = true;  // false: bodies are sent chunked, without a length...
        bool closeDelimited = false;    // ...or, with this too, end with the connection
        uint64_t seed = 0;              // 0: a random seed
        ServerTools::RootFolder::Resolver resolver = ServerTools::RootFolder::Resolver::Auto;
    };

    // A file opened for an answer.
    struct ServedFile {
        std::shared_ptr<ServerTools::FileHandle> handle;
        int64_t size = 0;
        std::string etag;          // strong: changes with the file's identity, size and time
        std::string lastModified;  // HTTP date
    };

    // Seen by an observer before the answer is chosen; for tests that check what clients ask.
    using Observer = std::function<void(const HttpRequest&)>;

    ContentServer() = default;
    ~ContentServer() { Stop(); }

    bool Start(const Options& options, std::string* error = nullptr);
    // Sets the server up without listening: http().Serve runs connections the caller brings (the
    // fuzz target's, in memory).
    bool Prepare(const Options& options, std::string* error = nullptr);
    void Stop() { server_.Stop(); }
    int port() const { return server_.port(); }
    std::string baseUrl() const { return server_.baseUrl(); }
    void SetObserver(Observer o);

    // Answers one request as the running server would (without faults when `faults` is false).
    void Handle(const HttpRequest& req, HttpResponse& resp, bool faults = true);

    // The regular file a request path names inside the folder; none when it would leave the
    // folder, pass through a link, or names no regular file.
    std::optional<ServedFile> Open(const std::string& requestPath) const;

    ServerTools::HttpServer& http() { return server_; }
    const ServerTools::RootFolder& folder() const { return root_; }
    int64_t drops() const { return drops_.load(); }
    int64_t errors() const { return errors_.load(); }

    static std::string ContentType(const std::string& path);
    static std::string HttpDate(int64_t unixSeconds);

private:
    bool OpenFolder(const Options& options, std::string* error);
    double Roll();
    int64_t RollBelow(int64_t n);

    Options options_;
    ServerTools::RootFolder root_;
    ServerTools::HttpServer server_;
    std::mutex rngMutex_;
    std::mt19937_64 rng_;
    std::mutex observerMutex_;
    Observer observer_;
    std::atomic<int64_t> drops_{0};
    std::atomic<int64_t> errors_{0};
};

}  // namespace ContentTools
