#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace BrindleTools {

// UTF-8 / UTF-16 conversions with the replacement rules the data files rely on.
//
// Ill-formed UTF-8 is replaced the way current .NET, browsers and the Unicode "best practice"
// do it: every maximal subpart of an ill-formed sequence becomes one U+FFFD. Lone UTF-16
// surrogates become U+FFFD as well, so every result is well-formed.
class TextEncoding {
public:
    static bool IsValidUtf8(std::string_view bytes);
    // The text decoded as UTF-8 and encoded again: identical bytes when already valid.
    static std::string ToValidUtf8(std::string_view bytes);
    // Number of UTF-16 code units of the (replaced) text: what a "character count" means to the
    // padding rules of the cipher key and IV.
    static size_t Utf16Length(std::string_view utf8);
    static std::u16string Utf8ToUtf16(std::string_view utf8);
    static std::string Utf16ToUtf8(std::u16string_view utf16);
};

}  // namespace BrindleTools
