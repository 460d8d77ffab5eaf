/*
 * Declares the socket form of Transport, which holds one descriptor from construction until Close
 * or destruction. The peer and local addresses are read once in the constructor, so they can still
 * be asked for after the socket is closed.
 */
#pragma once
#include <atomic>

#include "server/Transport.h"

namespace ServerTools {

// A TCP connection accepted by the server; owns the descriptor.
class SocketTransport : public Transport {
public:
    explicit SocketTransport(int fd);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    Wait WaitReadable(Clock::time_point deadline) override;
    ssize_t Read(char* buf, size_t len) override;
    bool WriteAll(const char* data, size_t len, Clock::time_point deadline) override;
    void Close(bool abortive) override;
    void Interrupt() override;
    std::string PeerAddress() const override { return peer_; }
    int PeerPort() const override { return peerPort_; }
    std::string LocalAddress() const override { return local_; }
    int LocalPort() const override { return localPort_; }
    int Handle() const override { return fd_; }

private:
    bool PollFor(short events, Clock::time_point deadline, bool& timedOut);

    int fd_;
    // Atomic because Interrupt may run while another thread waits. It is never reset, so later
    // waits fail too.
    std::atomic<bool> interrupted_{false};
    std::string peer_, local_;
    int peerPort_ = 0, localPort_ = 0;
};

}  // namespace ServerTools
