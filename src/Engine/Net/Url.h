#pragma once
#include <initializer_list>
#include <string>

namespace Engine {

// Addresses made from names (song titles, chart stems, file names). Every name goes in as one
// path segment, percent-encoded except for the unreserved characters (letters, digits, "-", ".",
// "_", "~"), so a "?", "#", "/", "%" or space in a name never changes what the address asks for.
// Every address built from a name is built here.
class Url {
public:
    static std::string EscapeSegment(const std::string& name);
    // `base` (kept as given, with or without a trailing "/") followed by each segment, escaped, each
    // after a "/".
    static std::string Join(const std::string& base, std::initializer_list<std::string> segments);
};

}  // namespace Engine
