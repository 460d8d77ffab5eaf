/*
 * Plays a connection from memory, where a read past the input returns 0 like a peer's orderly
 * close.
 */
#include "server/MemoryTransport.h"

#include <algorithm>
#include <cstring>

namespace ServerTools {

ssize_t MemoryTransport::Read(char* buf, size_t len) {
    if (closed_) return -1;
    size_t n = std::min(len, input_.size() - pos_);
    std::memcpy(buf, input_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
}

bool MemoryTransport::WriteAll(const char* data, size_t len, Clock::time_point) {
    // A write that would pass the cap is refused whole, keeping no part of it.
    if (closed_ || output_.size() + len > maxOutput_) return false;
    output_.append(data, len);
    return true;
}

}  // namespace ServerTools
