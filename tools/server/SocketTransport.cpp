/*
 * Carries one connection's bytes over a TCP socket, with waits bounded by an absolute deadline.
 * WaitReadable and WriteAll both wait in PollFor, which also watches interrupted_; Read does not
 * poll, so WaitReadable comes first. Interrupt wakes a waiting thread but leaves the descriptor
 * open for Close or the destructor to release.
 */
#include "server/SocketTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ServerTools {
namespace {
void AddressOf(const sockaddr_storage& ss, std::string& host, int& port) {
    char buf[INET6_ADDRSTRLEN] = {0};
    if (ss.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
        inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    } else if (ss.ss_family == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    }
    host = buf;
}
}  // namespace

SocketTransport::SocketTransport(int fd) : fd_(fd) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) AddressOf(ss, peer_, peerPort_);
    // getpeername overwrote len with the size of the address, so it is set again.
    len = sizeof ss;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) AddressOf(ss, local_, localPort_);
}

SocketTransport::~SocketTransport() {
    if (fd_ >= 0) ::close(fd_);
}

bool SocketTransport::PollFor(short events, Clock::time_point deadline, bool& timedOut) {
    timedOut = false;
    for (;;) {
        if (interrupted_) return false;
        // Worked out afresh on each pass, so signals do not extend the wait. The cut to whole
        // milliseconds makes 0.9 ms left count as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd_, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) continue;  // the deadline is checked above
        if (interrupted_) return false;
        return true;  // ready, or hung up / in error: the read or write says which
    }
}

Transport::Wait SocketTransport::WaitReadable(Clock::time_point deadline) {
    bool timedOut = false;
    if (PollFor(POLLIN, deadline, timedOut)) return Wait::Ready;
    return timedOut ? Wait::TimedOut : Wait::Closed;
}

ssize_t SocketTransport::Read(char* buf, size_t len) {
    for (;;) {
        ssize_t n = ::recv(fd_, buf, len, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool SocketTransport::WriteAll(const char* data, size_t len, Clock::time_point deadline) {
    while (len > 0) {
        bool timedOut = false;
        if (!PollFor(POLLOUT, deadline, timedOut)) return false;
        // Ready may mean room for only part of the data, so MSG_DONTWAIT keeps send from blocking
        // past the deadline. If 10 of 25 bytes go out, the loop waits again for the other 15.
        // MSG_NOSIGNAL makes a vanished peer an error instead of a SIGPIPE.
        ssize_t n = ::send(fd_, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

void SocketTransport::Close(bool abortive) {
    if (fd_ < 0) return;
    if (abortive) {
        linger l{1, 0};  // a reset, as a broken network would give
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        ::shutdown(fd_, SHUT_RDWR);
    }
    ::close(fd_);
    // Keeps a second Close, or the destructor, from closing a number the system may have reused.
    fd_ = -1;
}

void SocketTransport::Interrupt() {
    // Set before the shutdown, so a poll woken by it finds the flag and PollFor returns false.
    interrupted_ = true;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace ServerTools
