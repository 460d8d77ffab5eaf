/*
 * Turns names into percent-encoded path segments and appends them to a base address.
 */
#include "Engine/Net/Url.h"

namespace Engine {

std::string Url::EscapeSegment(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    // Iterating as unsigned char keeps c >> 4 within 0 to 15 for non-ASCII bytes.
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Url::Join(const std::string& base, std::initializer_list<std::string> segments) {
    std::string out = base;
    while (!out.empty() && out.back() == '/') out.pop_back();
    for (const std::string& s : segments) {
        out += '/';
        out += EscapeSegment(s);
    }
    return out;
}

}  // namespace Engine
