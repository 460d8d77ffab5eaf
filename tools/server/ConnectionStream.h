#pragma once
#include <httplib.h>

#include <chrono>
#include <string>

#include "server/Transport.h"

namespace ServerTools {

// The HTTP library's view of one connection. The server reads each request's head itself, under
// one deadline for the whole head (a client that sends a line now and then cannot hold the
// connection), checks it, and hands it to the library through BeginRequest; the body then comes
// from the transport under its own deadline, and answers go out under the write time-out.
class ConnectionStream : public httplib::Stream {
public:
    using Clock = Transport::Clock;
    struct Timeouts {
        int readMs = 5000;   // longest silence inside a body
        int writeMs = 5000;  // longest wait to send
        int bodyMs = 30000;  // a whole request body
    };
    enum class Head { Ok, Closed, TimedOut, TooLarge };

    ConnectionStream(Transport& transport, const Timeouts& timeouts);

    // Waits up to `ms` for the first byte of the next request: Ready, TimedOut, or Closed by the peer.
    Transport::Wait WaitForRequest(int ms);
    // Reads the next head, through its blank line, within `ms`.
    Head ReadHead(std::string& head, int ms, size_t maxBytes);
    // The library reads `head` first, then the body from the connection.
    void BeginRequest(std::string head);
    // A raw answer written by the server itself (refusals).
    bool Send(const std::string& bytes);

    Transport& transport() { return transport_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

private:
    bool Fill(Clock::time_point deadline, Transport::Wait* why = nullptr);
    size_t Buffered() const { return pending_.size() - pendingPos_; }

    Transport& transport_;
    Timeouts timeouts_;
    std::string head_;
    size_t headPos_ = 0;
    std::string pending_;  // read from the transport, not yet handed on
    size_t pendingPos_ = 0;
    Clock::time_point bodyDeadline_;
};

}  // namespace ServerTools
