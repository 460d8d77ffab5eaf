/*
 * Owns a descriptor and reads slices with pread, which leaves the shared file position alone.
 */
#include "server/FileHandle.h"

#include <unistd.h>

#include <cerrno>

namespace ServerTools {

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.Release();
    }
    return *this;
}

bool FileHandle::ReadAt(char* buf, size_t len, off_t offset) const {
    while (len > 0) {
        ssize_t n = ::pread(fd_, buf, len, offset);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before len bytes; buf may then be partly filled.
        if (n <= 0) return false;
        buf += n;
        len -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace ServerTools
