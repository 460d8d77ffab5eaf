/*
 * Converts between UTF-8 text and raw UTF-16LE bytes by way of a u16string, splitting and joining
 * units with shifts so that the result does not depend on the machine's byte order.
 */
#include "BrindleTools/StringBytesConverter.h"

#include "BrindleTools/TextEncoding.h"

namespace BrindleTools::Utils {

std::string StringBytesConverter::ConvertToBytes(std::string_view str) {
    std::u16string units = TextEncoding::Utf8ToUtf16(str);
    std::string out(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // The euro sign, U+20AC, is stored as AC and then 20.
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return out;
}

std::string StringBytesConverter::ConvertToString(std::string_view bytes) {
    if (bytes.size() % 2 != 0) throw std::invalid_argument("UTF-16 byte count must be even");
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Without the unsigned casts, a byte from 0x80 up could be sign-extended and spoil the
        // other half.
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return TextEncoding::Utf16ToUtf8(units);
}

}  // namespace BrindleTools::Utils
