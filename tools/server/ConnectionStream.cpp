/*
 * Buffers what arrives on a transport and splits it into request heads and body bytes.
 * WaitForRequest and ReadHead fill pending_ and cut one head from it; BeginRequest hands that
 * head, once checked, back as the first bytes that read returns, and read then goes on with
 * pending_ and the transport. Bytes past a head stay in pending_, so a body or a next request that
 * came with it is not lost.
 */
#include "server/ConnectionStream.h"

#include <algorithm>
#include <cstring>

#include "server/RequestHead.h"

namespace ServerTools {
namespace {
std::chrono::milliseconds Ms(int ms) {
    return std::chrono::milliseconds(ms);
}
}  // namespace

ConnectionStream::ConnectionStream(Transport& transport, const Timeouts& timeouts)
    : transport_(transport), timeouts_(timeouts), bodyDeadline_(Clock::now()) {}

bool ConnectionStream::Fill(Clock::time_point deadline, Transport::Wait* why) {
    Transport::Wait w = transport_.WaitReadable(deadline);
    if (why) *why = w;
    if (w != Transport::Wait::Ready) return false;
    char buf[8192];
    ssize_t n = transport_.Read(buf, sizeof buf);
    // A wait that succeeds can still read nothing, which means the peer closed or the read failed;
    // why is then changed from Ready to Closed.
    if (n <= 0) {
        if (why) *why = Transport::Wait::Closed;
        return false;
    }
    // Starts the buffer over once all of it is used, so a long body does not pile up in memory.
    if (pendingPos_ > 0 && pendingPos_ == pending_.size()) {
        pending_.clear();
        pendingPos_ = 0;
    }
    pending_.append(buf, static_cast<size_t>(n));
    return true;
}

Transport::Wait ConnectionStream::WaitForRequest(int ms) {
    if (Buffered() > 0) return Transport::Wait::Ready;
    Transport::Wait why = Transport::Wait::Closed;
    return Fill(Clock::now() + Ms(ms), &why) ? Transport::Wait::Ready : why;
}

ConnectionStream::Head ConnectionStream::ReadHead(std::string& head, int ms, size_t maxBytes) {
    // Fixed once and passed to each Fill, so slow bytes do not extend it.
    const auto deadline = Clock::now() + Ms(ms);
    // Empty lines before a request line are allowed and skipped.
    for (;;) {
        while (Buffered() > 0 && (pending_[pendingPos_] == '\r' || pending_[pendingPos_] == '\n'))
            ++pendingPos_;
        if (Buffered() > 0) break;
        Transport::Wait why;
        if (!Fill(deadline, &why)) return why == Transport::Wait::TimedOut ? Head::TimedOut : Head::Closed;
    }
    // What came before this head is handed on: keep only the rest.
    pending_.erase(0, pendingPos_);
    pendingPos_ = 0;
    for (;;) {
        // FindEnd gives the position just past the blank line, so end - pendingPos_ is the head's
        // full size.
        size_t end = RequestHead::FindEnd(pending_, pendingPos_);
        if (end != std::string::npos) {
            if (end - pendingPos_ > maxBytes) return Head::TooLarge;
            head = pending_.substr(pendingPos_, end - pendingPos_);
            pendingPos_ = end;
            return Head::Ok;
        }
        // Stops an endless head too: without this, pending_ would grow until the deadline.
        if (pending_.size() - pendingPos_ > maxBytes) return Head::TooLarge;
        Transport::Wait why;
        if (!Fill(deadline, &why)) return why == Transport::Wait::TimedOut ? Head::TimedOut : Head::Closed;
    }
}

void ConnectionStream::BeginRequest(std::string head) {
    head_ = std::move(head);
    headPos_ = 0;
    bodyDeadline_ = Clock::now() + Ms(timeouts_.bodyMs);
}

bool ConnectionStream::Send(const std::string& bytes) {
    return transport_.WriteAll(bytes.data(), bytes.size(), Clock::now() + Ms(timeouts_.writeMs));
}

bool ConnectionStream::is_readable() const {
    return headPos_ < head_.size() || pendingPos_ < pending_.size() ||
           transport_.WaitReadable(std::min(Clock::now() + Ms(timeouts_.readMs), bodyDeadline_)) ==
               Transport::Wait::Ready;
}

bool ConnectionStream::is_writable() const {
    return true;  // every write has its own deadline
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (size == 0) return 0;
    // A read may return less than asked: head bytes and later bytes are not joined in one call.
    if (headPos_ < head_.size()) {
        size_t n = std::min(size, head_.size() - headPos_);
        std::memcpy(ptr, head_.data() + headPos_, n);
        headPos_ += n;
        return static_cast<ssize_t>(n);
    }
    // Whichever comes first: with 5 s of silence allowed and 2 s left for the body, the wait is 2
    // s. A time-out and a close both give -1.
    if (Buffered() == 0 && !Fill(std::min(Clock::now() + Ms(timeouts_.readMs), bodyDeadline_))) return -1;
    size_t n = std::min(size, Buffered());
    std::memcpy(ptr, pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!transport_.WriteAll(ptr, size, Clock::now() + Ms(timeouts_.writeMs))) return -1;
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = transport_.PeerAddress();
    port = transport_.PeerPort();
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = transport_.LocalAddress();
    port = transport_.LocalPort();
}

socket_t ConnectionStream::socket() const {
    return transport_.Handle();
}

}  // namespace ServerTools
