#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "server/ClientLimiter.h"
#include "server/HttpServer.h"
#include "server/Transport.h"

namespace ServerTools {

// cpp-httplib's server with our connection handling in place of its own: each accepted socket is
// run by Serve, which admits it against the client limits, reads each head under the head
// deadline, vets it, lets the library parse and answer it, and ends the connection when idle.
// The library's own Range handling never runs: ranges are the handler's (see RequestHead).
class ConnectionServer : public httplib::Server {
public:
    ConnectionServer(const HttpServer::Options& options, HttpServer::Handler handler);
    ~ConnectionServer() override;

    void Serve(Transport& transport);
    // Every open connection stops waiting at once; new ones are refused.
    void Shutdown();
    // A longer queue of connections waiting to be accepted than the library's own.
    void RaiseBacklog(int backlog);
    // For connections served without a listener (Prepare): the library takes a server with no
    // listening socket for one that is shutting down and would send no bodies.
    void ServeWithoutListener();

    std::atomic<int64_t> requests{0};
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int64_t> refused{0};
    std::atomic<int64_t> headerTimeouts{0};
    std::atomic<int64_t> idleCloses{0};
    std::atomic<int64_t> badRequests{0};
    const ClientLimiter& limiter() const { return limiter_; }

private:
    struct Exchange;  // the request being answered on this thread

    bool process_and_close_socket(socket_t sock) override;
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void Answer(HttpResponse& r, const httplib::Request& req, httplib::Response& res, Exchange& x);
    // Waits `ms`, or less when the server stops; false when it stopped.
    bool Pause(int ms);

    HttpServer::Options options_;
    HttpServer::Handler handler_;
    ClientLimiter limiter_;
    std::atomic<bool> stopping_{false};
    int placeholder_ = -1;
    std::mutex openMutex_;
    std::set<Transport*> open_;
    std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
    static thread_local Exchange* current_;
};

}  // namespace ServerTools
