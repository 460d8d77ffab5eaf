#pragma once
#include <cstdint>

namespace BrindleTools {

// Text encodings a file can be read or written in. Default is the platform's own: UTF-8 without a
// byte-order mark. UTF8, BigEndianUnicode and Unicode (UTF-16 little-endian) are written with their
// byte-order marks.
enum class FileEncoding : int32_t { Default = 0, UTF8 = 1, BigEndianUnicode = 2, Unicode = 3 };

}  // namespace BrindleTools
