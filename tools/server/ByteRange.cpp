/*
 * Reads a Range header against a known file size, checking the unit, then for a comma, then the
 * numbers around the dash, and returning the default None result at the first part that does not
 * fit.
 */
#include "server/ByteRange.h"

#include <cctype>

namespace ServerTools {
namespace {
bool ParseNumber(const std::string& s, int64_t& out) {
    // Eighteen digits always fit in int64_t, so the loop below cannot overflow.
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

std::string TrimSpaces(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}
}  // namespace

ByteRange ByteRange::Parse(const std::string& header, int64_t size) {
    ByteRange r;
    size_t eq = header.find('=');
    if (eq != 5) return r;
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != "bytes"[i]) return r;
    std::string set = header.substr(6);
    if (set.find(',') != std::string::npos) return r;  // several ranges: the whole file
    std::string spec = TrimSpaces(set);
    size_t dash = spec.find('-');
    if (dash == std::string::npos) return r;
    std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    int64_t x = 0, y = 0;
    if (a.empty()) {
        if (!ParseNumber(b, y)) return r;
        if (y == 0 || size == 0) {
            r.kind = Kind::Unsatisfiable;
            return r;
        }
        r.kind = Kind::Satisfiable;
        // The suffix form counts from the end: "-500" of 2000 bytes gives 1500 to 1999, and a
        // suffix longer than the file gives all of it.
        r.first = y >= size ? 0 : size - y;
        r.last = size - 1;
        return r;
    }
    if (!ParseNumber(a, x)) return r;
    if (!b.empty() && (!ParseNumber(b, y) || y < x)) return r;
    if (x >= size) {
        r.kind = Kind::Unsatisfiable;
        return r;
    }
    r.kind = Kind::Satisfiable;
    r.first = x;
    // An open or overlong end is cut to the last byte: "500-9999" of 2000 bytes gives 500 to 1999.
    r.last = b.empty() || y >= size ? size - 1 : y;
    return r;
}

}  // namespace ServerTools
