#pragma once
#include <sys/types.h>

#include <cstddef>

namespace ServerTools {

// An open file descriptor, closed with its owner.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& o) noexcept : fd_(o.Release()) {}
    FileHandle& operator=(FileHandle&& o) noexcept;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    // Reads exactly `len` bytes at `offset` (retrying short reads); false on an error or end of file.
    bool ReadAt(char* buf, size_t len, off_t offset) const;

private:
    int fd_;
};

}  // namespace ServerTools
