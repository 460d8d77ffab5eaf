#pragma once
#include <cstdint>
#include <string>

namespace ServerTools {

// The one byte range a Range header asks for, against a file of `size` bytes. The unit is matched
// without regard to case ("bytes", "BYTES"). Several ranges, another unit or a malformed header
// are None: the whole file is sent, as a server may. A well-formed range that starts at or past
// the end, a suffix of 0 bytes ("bytes=-0") and any range of an empty file are Unsatisfiable (416).
struct ByteRange {
    enum class Kind { None, Satisfiable, Unsatisfiable };
    Kind kind = Kind::None;
    int64_t first = 0;
    int64_t last = -1;  // inclusive

    int64_t length() const { return last - first + 1; }
    static ByteRange Parse(const std::string& header, int64_t size);
};

}  // namespace ServerTools
