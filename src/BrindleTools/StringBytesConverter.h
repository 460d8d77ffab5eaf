#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace BrindleTools::Utils {

// Text <-> UTF-16LE bytes: two bytes per UTF-16 code unit, low byte first.
class StringBytesConverter {
public:
    // str: UTF-8 text (ill-formed bytes are taken as U+FFFD).
    static std::string ConvertToBytes(std::string_view str);
    // Inverse of ConvertToBytes; returns UTF-8 (lone surrogates become U+FFFD).
    // Throws std::invalid_argument for an odd byte count.
    static std::string ConvertToString(std::string_view bytes);
};

}  // namespace BrindleTools::Utils
