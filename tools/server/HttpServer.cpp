/*
 * Manages the life of a ConnectionServer: it is created by Prepare, bound and run on a listening
 * thread by Start, and ended by Stop. Serve instead runs a caller's connection on the calling
 * thread and needs an earlier Prepare or Start. The running flag tells the two modes apart, and
 * the counters are read straight from the ConnectionServer.
 */
#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/ConnectionServer.h"

namespace ServerTools {
namespace {
// The library listens with a backlog of 5: too few for a burst of connections (a song list's
// covers, a test's crowd of clients), which would then wait a second for a retried handshake.
constexpr int kListenBacklog = 512;
}  // namespace

HttpServer::HttpServer() = default;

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

std::string HttpServer::baseUrl() const {
    std::string host = options_.bind == "localhost" ? "127.0.0.1" : options_.bind;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

void HttpServer::Prepare(Handler handler, const Options& options) {
    options_ = options;
    server_ = std::make_unique<ConnectionServer>(options, std::move(handler));
}

void HttpServer::Serve(Transport& transport) {
    if (!server_) return;
    if (!running_) server_->ServeWithoutListener();
    server_->Serve(transport);
}

bool HttpServer::Start(Handler handler, const Options& options, std::string* error) {
    auto fail = [&](const std::string& e) {
        if (error) *error = e;
        return false;
    };
    if (running_) return fail("already running");
    // Tested before Prepare, so a refused address leaves an earlier server and its counters in
    // place.
    if (!IsLoopbackAddress(options.bind))
        return fail("only loopback addresses can be served: " + options.bind);
    Prepare(std::move(handler), options);
    const std::string host = options.bind == "localhost" ? "127.0.0.1" : options.bind;
    // Cleared so that a value left by some earlier call is not reported as the reason for a failed
    // bind.
    errno = 0;
    // Both ways of binding end in one number: the port in use, or a value of 0 or less on failure.
    int port = options.port == 0 ? server_->bind_to_any_port(host)
                                 : (server_->bind_to_port(host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::string why = errno ? std::strerror(errno) : "cannot bind";
        server_.reset();
        return fail("bind " + host + ":" + std::to_string(options.port) + ": " + why);
    }
    port_ = port;
    server_->RaiseBacklog(kListenBacklog);
    running_ = true;
    listenThread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stop must find the accept loop running, or it would not end it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

void HttpServer::Stop() {
    // The exchange lets just one caller do the shutdown; after Prepare alone there is nothing to
    // stop. The server object is kept, so its counters can still be read afterwards.
    if (!running_.exchange(false)) return;
    server_->Shutdown();
    server_->stop();  // the accept loop ends and joins every connection's thread
    if (listenThread_.joinable()) listenThread_.join();
}

int64_t HttpServer::requestCount() const {
    return server_ ? server_->requests.load() : 0;
}

int HttpServer::activeRequests() const {
    return server_ ? server_->active.load() : 0;
}

int HttpServer::maxActiveRequests() const {
    return server_ ? server_->maxActive.load() : 0;
}

void HttpServer::ResetCounters() {
    if (!server_) return;
    server_->requests = 0;
    // The peak restarts from the requests now in progress: with three running it becomes 3, not 0.
    server_->maxActive = server_->active.load();
}

int HttpServer::openConnections() const {
    return server_ ? server_->limiter().open() : 0;
}

int64_t HttpServer::refusedConnections() const {
    return server_ ? server_->refused.load() : 0;
}

int64_t HttpServer::headerTimeouts() const {
    return server_ ? server_->headerTimeouts.load() : 0;
}

int64_t HttpServer::idleCloses() const {
    return server_ ? server_->idleCloses.load() : 0;
}

int64_t HttpServer::badRequests() const {
    return server_ ? server_->badRequests.load() : 0;
}

}  // namespace ServerTools
