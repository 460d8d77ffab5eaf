/*
 * Finds headers by name without regard to case, over a list that keeps duplicates.
 */
#include "server/HttpRequest.h"

#include <cctype>

namespace ServerTools {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Walks backwards so the last duplicate wins. An empty result can also be a header with an empty
// value; HeaderCount tells the two apart.
std::string HttpRequest::Header(const std::string& name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (EqualsIgnoreCase(it->first, name)) return it->second;
    return {};
}

size_t HttpRequest::HeaderCount(const std::string& name) const {
    size_t n = 0;
    for (auto& h : headers) n += EqualsIgnoreCase(h.first, name) ? 1 : 0;
    return n;
}

}  // namespace ServerTools
