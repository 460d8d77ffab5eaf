#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

// The encoded bytes of a clip: a block in memory or a file held open. Decoders read it by offset,
// so any number of streams can read the same clip at once. A file is opened once, when the clip
// is made: a later rename, rewrite or delete of the path does not change what the clip plays.
class ByteSource {
public:
    static std::shared_ptr<ByteSource> FromBytes(std::string bytes);
    // Null with a reason in `error` when the file cannot be opened.
    static std::shared_ptr<ByteSource> FromFile(const std::string& path, std::string* error);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    int64_t size() const { return size_; }
    // Thread-safe. Returns the bytes read (short at the end), or -1 on an I/O error.
    int64_t ReadAt(int64_t offset, void* dst, int64_t count) const;

private:
    ByteSource() = default;
    std::string bytes_;
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace Engine
