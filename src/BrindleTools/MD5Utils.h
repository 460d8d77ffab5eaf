#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace BrindleTools {

// MD5 digests as 32 lower-case hexadecimal digits.
class MD5Utils {
public:
    // The digest of the file's bytes, read in pieces; the empty text for a missing file. A read
    // failure is logged as an error ("GetMD5HashFromFile() fail,error:" + message) and gives "".
    static std::string GetMD5HashFromFile(const std::string& fileName, size_t pieceSize = 16384);
    static std::string GetMD5Hash(std::string_view bytes);
};

}  // namespace BrindleTools
