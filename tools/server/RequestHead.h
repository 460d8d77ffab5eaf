#pragma once
#include <cstddef>
#include <string>

#include "server/HttpRequest.h"

namespace ServerTools {

// The request line and header lines of one request, checked before the HTTP library reads them.
// The library is lenient where leniency lets a request mean two things: it takes the first of two
// Content-Length headers and reads "5abc" as 5, skips lines it cannot parse, and parses Range
// itself. Here such heads are refused, and the Range headers are taken out and handed to the
// handler untouched (the content server answers ranges itself).
class RequestHead {
public:
    enum class Verdict {
        Ok,
        BadRequest,   // 400
        UriTooLong,   // 414
        Unsupported,  // 501: a request body in a transfer coding
    };

    struct Limits {
        size_t maxTargetBytes = 4096;
    };

    // Checks `head` (through its blank line) and rewrites it without its Range lines, which go to
    // `held`. `why` names the first fault found.
    static Verdict Vet(std::string& head, HeaderList& held, const Limits& limits, std::string* why = nullptr);

    // Where the head that starts `data` ends (just past its blank line), or npos when it is not
    // complete yet. Lines end with LF; a blank line is an empty or lone-CR line.
    static size_t FindEnd(const std::string& data, size_t from = 0);

    static int StatusOf(Verdict v);
};

}  // namespace ServerTools
