#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace ServerTools {

// Where one connection's bytes come from and go to: a socket, or memory (the fuzz target). Every
// wait has a deadline, so no client can hold a connection longer than the server allows.
class Transport {
public:
    using Clock = std::chrono::steady_clock;
    enum class Wait { Ready, TimedOut, Closed };

    virtual ~Transport() = default;

    // Until bytes (or the end of the stream) can be read, or the deadline passes.
    virtual Wait WaitReadable(Clock::time_point deadline) = 0;
    // What is there after WaitReadable said Ready: > 0 bytes, 0 at the end of the stream, < 0 error.
    virtual ssize_t Read(char* buf, size_t len) = 0;
    // All of it before the deadline; false on an error or time-out.
    virtual bool WriteAll(const char* data, size_t len, Clock::time_point deadline) = 0;
    // Ends the connection: an orderly close, or a reset (abortive) the peer sees as a failure.
    virtual void Close(bool abortive) = 0;
    // From another thread: every wait returns at once and later ones fail.
    virtual void Interrupt() = 0;

    virtual std::string PeerAddress() const = 0;
    virtual int PeerPort() const = 0;
    virtual std::string LocalAddress() const = 0;
    virtual int LocalPort() const = 0;
    virtual int Handle() const = 0;  // the socket, or -1
};

}  // namespace ServerTools
