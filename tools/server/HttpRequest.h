#pragma once
#include <string>
#include <utility>
#include <vector>

namespace ServerTools {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as a handler sees it, whatever library parsed it.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // percent-decoded path without the query
    std::string query;
    std::string version;  // "HTTP/1.1"
    HeaderList headers;
    std::string body;
    std::string peer;                                   // the client's address
    std::string Header(const std::string& name) const;  // case-insensitive, the last one; empty when absent
    size_t HeaderCount(const std::string& name) const;  // case-insensitive
};

bool EqualsIgnoreCase(const std::string& a, const std::string& b);

}  // namespace ServerTools
