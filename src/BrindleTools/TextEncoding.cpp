/*
 * Validates, repairs and converts text between UTF-8 and UTF-16. UTF-8 input is read through
 * DecodeAt, which gives a code point and the number of bytes it used; that number is at least one,
 * so the loops always move forward. AppendUtf8 is the matching encoder. Checking and repairing
 * skip plain ASCII runs first and decode only what lies between them.
 */
#include "BrindleTools/TextEncoding.h"

#include <cstdint>
#include <cstring>

namespace BrindleTools {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The flag `bad` is needed because a genuine U+FFFD in the text (EF BF BD) decodes to the same cp
// as an ill-formed part.
struct Decoded {
    char32_t cp;  // kReplacement for an ill-formed subpart
    size_t length;
    bool bad = false;
};

// Decodes one scalar value at s[i] (i < n). Ill-formed input yields U+FFFD for its maximal
// subpart: the longest prefix that could still have started a well-formed sequence, at least 1.
inline Decoded DecodeAt(const unsigned char* s, size_t n, size_t i) {
    unsigned char b = s[i];
    if (b < 0x80) return {b, 1};
    size_t need;
    // Range allowed for the second byte. Some lead bytes narrow it below; later bytes use the full
    // 80 to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    // C0 and C1 are left out, since they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        // A second byte below A0 would be an overlong form of a value under U+0800.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        // A second byte below 90 would be an overlong form of a value under U+10000.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, true};
    }
    size_t k = 1;
    for (; k <= need; ++k) {
        // Text that ends early, such as E2 82 at the very end, gives one U+FFFD of length 2.
        if (i + k >= n) return {kReplacement, k, true};
        unsigned char c = s[i + k];
        unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
        // The byte that does not fit is not consumed: E2 41 gives U+FFFD, and then 41 is decoded
        // afresh as 'A'.
        if (c < l || c > h) return {kReplacement, k, true};
        // For E2 82 AC, cp goes from 2 to 0x82 and then to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, need + 1};
}

// Expects a scalar value and does not check it: DecodeAt yields no surrogates, and Utf16ToUtf8
// replaces lone ones first.
inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the leading run of ASCII bytes, eight at a time: data files are almost all ASCII.
inline size_t AsciiPrefix(const unsigned char* s, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // memcpy allows the read at an unaligned address.
        std::memcpy(&w, s + i, 8);
        // A set top bit in one of the eight bytes means non-ASCII; the byte loop below then finds
        // exactly where.
        if (w & 0x8080808080808080ull) break;
    }
    while (i < n && s[i] < 0x80) ++i;
    return i;
}

}  // namespace

bool TextEncoding::IsValidUtf8(std::string_view bytes) {
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        i += AsciiPrefix(s + i, n - i);
        if (i >= n) break;
        Decoded d = DecodeAt(s, n, i);
        if (d.bad) return false;
        i += d.length;
    }
    return true;
}

std::string TextEncoding::ToValidUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    std::string out;
    // One bad byte can grow into the three bytes of U+FFFD, so the output may be longer than the
    // input.
    out.reserve(n + n / 2);
    size_t i = 0;
    while (i < n) {
        size_t a = AsciiPrefix(s + i, n - i);
        out.append(bytes.data() + i, a);
        i += a;
        if (i >= n) break;
        Decoded d = DecodeAt(s, n, i);
        AppendUtf8(out, d.cp);
        i += d.length;
    }
    return out;
}

size_t TextEncoding::Utf16Length(std::string_view utf8) {
    auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size(), i = 0, units = 0;
    while (i < n) {
        Decoded d = DecodeAt(s, n, i);
        units += d.cp >= 0x10000 ? 2 : 1;
        i += d.length;
    }
    return units;
}

std::u16string TextEncoding::Utf8ToUtf16(std::string_view utf8) {
    auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size(), i = 0;
    std::u16string out;
    // Enough for the whole result: a decoded part never takes more units than it had bytes, and
    // four bytes give two units.
    out.reserve(n);
    while (i < n) {
        Decoded d = DecodeAt(s, n, i);
        if (d.cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which splits into D83D and DE00.
            char32_t v = d.cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.cp));
        }
        i += d.length;
    }
    return out;
}

std::string TextEncoding::Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                // Skips the low half just used, which would otherwise be taken for a lone
                // surrogate.
                ++i;
            } else {
                u = kReplacement;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace BrindleTools
