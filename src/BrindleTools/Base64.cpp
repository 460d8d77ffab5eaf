#include "BrindleTools/Base64.h"

#include <array>
#include <cstdint>

namespace BrindleTools {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet characters, kSkip for ignored white space, kPad for '=', kBad otherwise.
constexpr uint8_t kBad = 0xFF, kSkip = 0xFE, kPad = 0xFD;

constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kBad;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kSkip;
    t['='] = kPad;
    return t;
}
constexpr std::array<uint8_t, 256> kTable = MakeTable();

// Per-position tables for the fast path: a character's six bits already shifted into place, and
// bit 24 set for anything that is not an alphabet character, so four lookups and one test decode
// a whole group.
constexpr uint32_t kBadBit = 1u << 24;
constexpr std::array<uint32_t, 256> MakeShifted(int shift) {
    std::array<uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t v = kTable[c];
        t[c] = v < 64 ? (uint32_t(v) << shift) : kBadBit;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kS0 = MakeShifted(18), kS1 = MakeShifted(12), kS2 = MakeShifted(6),
                                    kS3 = MakeShifted(0);

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    std::string out((n + 2) / 3 * 4, '\0');
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(s[i]) << 16) | (uint32_t(s[i + 1]) << 8) | s[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(s[i]) << 16;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(s[i]) << 16) | (uint32_t(s[i + 1]) << 8);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    std::string out;
    out.resize(n / 4 * 3 + 3);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    size_t written = 0;
    uint32_t acc = 0;
    int have = 0;  // sextets in acc
    int pads = 0;  // '=' seen; only white space and further '=' may follow
    size_t i = 0;
    while (i < n) {
        // Fast path: whole groups of four alphabet characters, as long as they last.
        if (pads == 0 && have == 0) {
            unsigned char* w = o + written;
            while (i + 4 <= n) {
                uint32_t v = kS0[s[i]] | kS1[s[i + 1]] | kS2[s[i + 2]] | kS3[s[i + 3]];
                if (v & kBadBit) break;
                w[0] = static_cast<unsigned char>(v >> 16);
                w[1] = static_cast<unsigned char>(v >> 8);
                w[2] = static_cast<unsigned char>(v);
                w += 3;
                i += 4;
            }
            written = static_cast<size_t>(w - o);
            if (i >= n) break;
        }
        uint8_t t = kTable[s[i++]];
        if (t == kSkip) continue;
        if (t == kBad) return std::nullopt;
        if (t == kPad) {
            // "=" only completes a group that already holds two or three sextets.
            if (have + pads < 2) return std::nullopt;
            ++pads;
            if (have + pads > 4) return std::nullopt;
            continue;
        }
        if (pads) return std::nullopt;  // data after padding
        acc = (acc << 6) | t;
        if (++have == 4) {
            o[written] = static_cast<unsigned char>(acc >> 16);
            o[written + 1] = static_cast<unsigned char>(acc >> 8);
            o[written + 2] = static_cast<unsigned char>(acc);
            written += 3;
            acc = 0;
            have = 0;
        }
    }
    if (pads) {
        if (have + pads != 4) return std::nullopt;
        if (have == 2) {
            o[written++] = static_cast<unsigned char>(acc >> 4);
        } else {  // have == 3
            o[written++] = static_cast<unsigned char>(acc >> 10);
            o[written++] = static_cast<unsigned char>(acc >> 2);
        }
    } else if (have != 0) {
        return std::nullopt;  // length not a multiple of 4
    }
    out.resize(written);
    return out;
}

}  // namespace BrindleTools
