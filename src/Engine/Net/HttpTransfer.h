#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "Engine/Net/CurlSupport.h"

typedef void CURLM;

namespace Engine {

// A blocking HTTP(S) transfer for worker threads (the download manager's): the caller sees the final
// response's headers first, then the body piece by piece, and may stop at either point. One object
// keeps its connection open between runs, so a worker that fetches many files from one host reuses
// it. Not for the main thread: use WebRequest there.
class HttpTransfer {
public:
    struct Options {
        std::string method = "GET";    // "GET" or "HEAD"
        int64_t rangeFrom = -1;        // 0 or more: ask for the bytes from here to the end
        int responseTimeoutMs = 5000;  // connecting plus waiting for the response headers
        int readTimeoutMs = 5000;      // longest silence while the body streams
        int totalTimeoutMs = 0;        // 0: no limit on the whole transfer
        size_t pieceSize = 16384;      // largest piece handed to the body callback
        HeaderList requestHeaders;
    };

    // The final response (after redirects and interim 1xx answers).
    struct Response {
        long status = 0;
        HeaderList headers;
        int64_t contentLength = -1;  // -1 when the headers carry none (or a malformed one)
        std::string Header(const std::string& name) const { return CurlSupport::FindHeader(headers, name); }
    };

    enum class Outcome {
        Completed,  // the body was read to its end, whatever the status
        Stopped,    // a callback asked to stop
        Failed,     // network error, time-out, cancellation, or a malformed answer
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        std::string error;  // empty unless Failed
        Response response;
        bool gotHeaders = false;
        int64_t bodyBytes = 0;
    };

    using HeadersFn = std::function<bool(const Response&)>;            // false: stop before the body
    using BodyFn = std::function<bool(const char* data, size_t len)>;  // false: stop here

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    Result Run(const std::string& url, const Options& options, const HeadersFn& onHeaders,
               const BodyFn& onBody);

    // From any thread: the running transfer (and every later one on this object) fails at once.
    void Cancel();
    bool cancelled() const { return cancelled_.load(); }

    // Simultaneous transfers allowed to one host (scheme, host and port) across all objects.
    static void SetMaxConnectionsPerHost(int n);
    static int MaxConnectionsPerHost();
    // Transfers running now to the host of `url` (for diagnostics and tests).
    static int ActiveConnections(const std::string& url);

private:
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace Engine
