/*
 * Serves encoded bytes by absolute offset, from a string in memory or from an open descriptor. The
 * factories fix the size and the source once, and fd_ staying at -1 is what marks the memory case.
 * ReadAt changes no member, so concurrent readers share no cursor.
 */
#include "Engine/Audio/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Engine {

std::shared_ptr<ByteSource> ByteSource::FromBytes(std::string bytes) {
    std::shared_ptr<ByteSource> s(new ByteSource());
    // The size is read before the move, which leaves `bytes` unspecified.
    s->size_ = static_cast<int64_t>(bytes.size());
    s->bytes_ = std::move(bytes);
    return s;
}

std::shared_ptr<ByteSource> ByteSource::FromFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<ByteSource> s(new ByteSource());
    s->fd_ = fd;
    s->size_ = static_cast<int64_t>(st.st_size);
    return s;
}

ByteSource::~ByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t ByteSource::ReadAt(int64_t offset, void* dst, int64_t count) const {
    if (offset < 0 || count < 0) return -1;
    if (offset >= size_ || count == 0) return 0;
    // Compared by subtraction so that offset + count cannot overflow. With size 100, offset 90 and
    // count 20, 10 bytes are read.
    if (count > size_ - offset) count = size_ - offset;
    if (fd_ < 0) {
        std::memcpy(dst, bytes_.data() + offset, static_cast<size_t>(count));
        return count;
    }
    int64_t done = 0;
    auto* out = static_cast<char*>(dst);
    while (done < count) {
        // pread leaves the descriptor's own position alone and may return fewer bytes than asked,
        // hence the loop.
        ssize_t n =
            ::pread(fd_, out + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;  // the file shrank under us
        done += n;
    }
    return done;
}

}  // namespace Engine
