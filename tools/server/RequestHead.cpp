/*
 * Finds where a request head ends and checks it strictly before the HTTP library parses it.
 * FindEnd locates the blank line in the received bytes; Vet then splits the head, checks the
 * request line and each header, and rebuilds it without its Range lines. The first broken rule
 * ends the check with a verdict and a reason, and StatusOf maps the verdict to an HTTP status.
 */
#include "server/RequestHead.h"

#include <cstring>
#include <vector>

namespace ServerTools {
namespace {

bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61), while '@' and
    // '[' become 0x60 and 0x7B, just outside the range.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the string's terminator, so a NUL byte has to be ruled out separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

std::string TrimSpaces(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool AllDigits(const std::string& s, size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

RequestHead::Verdict Refuse(RequestHead::Verdict v, std::string* why, const std::string& text) {
    if (why) *why = text;
    return v;
}
}  // namespace

// Expects `from` at the start of the request line and returns the position just after the blank
// line. For "GET / HTTP/1.1\r\n\r\n" the first LF is at 15, the second line holds just the CR at
// 16, and the result is 18. A blank line with a bare LF also ends the head here; Vet then refuses
// it.
size_t RequestHead::FindEnd(const std::string& data, size_t from) {
    size_t lineStart = from;
    for (;;) {
        size_t lf = data.find('\n', lineStart);
        if (lf == std::string::npos) return std::string::npos;
        size_t len = lf - lineStart;
        // The request line itself is never the blank line.
        if (lineStart != from && (len == 0 || (len == 1 && data[lineStart] == '\r'))) return lf + 1;
        lineStart = lf + 1;
    }
}

int RequestHead::StatusOf(Verdict v) {
    switch (v) {
        case Verdict::Ok:
            return 200;
        case Verdict::BadRequest:
            return 400;
        case Verdict::UriTooLong:
            return 414;
        case Verdict::Unsupported:
            return 501;
    }
    return 400;
}

// Takes a complete head, blank line included. On Ok, `head` has been replaced and `held` has the
// Range headers; on a refusal `head` is unchanged, but `held` may already contain some of them.
RequestHead::Verdict RequestHead::Vet(std::string& head, HeaderList& held, const Limits& limits,
                                      std::string* why) {
    held.clear();
    // Split into lines; each must end with CRLF, as the library expects (it skips other lines,
    // which would let this check and the library see different headers).
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < head.size()) {
        size_t lf = head.find('\n', pos);
        if (lf == std::string::npos) return Refuse(Verdict::BadRequest, why, "unterminated line");
        // An LF at the very start of a line has to be caught first, since head[lf - 1] would then
        // lie in the previous line or before the string.
        if (lf == pos || head[lf - 1] != '\r') return Refuse(Verdict::BadRequest, why, "line without CRLF");
        lines.push_back(head.substr(pos, lf - 1 - pos));
        pos = lf + 1;
    }
    if (lines.size() < 2 || !lines.back().empty()) return Refuse(Verdict::BadRequest, why, "no blank line");

    // Request line: method SP target SP version, the target in origin form ("/...").
    const std::string& first = lines.front();
    size_t s1 = first.find(' ');
    size_t s2 = s1 == std::string::npos ? s1 : first.find(' ', s1 + 1);
    // Exactly two spaces are allowed, so a target containing a space is refused rather than split
    // at a guess.
    if (s1 == std::string::npos || s2 == std::string::npos || first.find(' ', s2 + 1) != std::string::npos)
        return Refuse(Verdict::BadRequest, why, "malformed request line");
    std::string method = first.substr(0, s1);
    std::string target = first.substr(s1 + 1, s2 - s1 - 1);
    std::string version = first.substr(s2 + 1);
    if (method.empty()) return Refuse(Verdict::BadRequest, why, "no method");
    for (unsigned char c : method)
        if (!IsTokenChar(c)) return Refuse(Verdict::BadRequest, why, "malformed method");
    // Length comes before content, so an overlong target gets 414 whatever bytes it holds.
    if (target.size() > limits.maxTargetBytes) return Refuse(Verdict::UriTooLong, why, "target too long");
    if (target.empty() || target[0] != '/')
        return Refuse(Verdict::BadRequest, why, "target must start with /");
    for (unsigned char c : target)
        if (c <= 0x20 || c == 0x7F) return Refuse(Verdict::BadRequest, why, "control byte in the target");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(Verdict::BadRequest, why, "version");

    std::string rebuilt = first + "\r\n";
    int contentLengths = 0;
    // Skips the request line at index 0 and the blank line at the end. An empty line in between
    // has a NUL at line[0] and no colon, so it is refused below.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line[0] == ' ' || line[0] == '\t') return Refuse(Verdict::BadRequest, why, "folded header line");
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return Refuse(Verdict::BadRequest, why, "header without a name");
        std::string name = line.substr(0, colon);
        // A space is not a token character, so "Host : x" is refused here.
        for (unsigned char c : name)
            if (!IsTokenChar(c)) return Refuse(Verdict::BadRequest, why, "malformed header name");
        std::string value = TrimSpaces(line.substr(colon + 1));
        for (unsigned char c : value)
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return Refuse(Verdict::BadRequest, why, "control byte in a header");
        if (EqualsIgnoreCase(name, "Content-Length")) {
            // One plain decimal length, or the body's end is anybody's guess.
            if (++contentLengths > 1) return Refuse(Verdict::BadRequest, why, "more than one Content-Length");
            // Eighteen digits at most keep the value below 10^18, which fits a signed 64-bit
            // integer.
            if (!AllDigits(value, 18)) return Refuse(Verdict::BadRequest, why, "malformed Content-Length");
        } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
            return Refuse(Verdict::Unsupported, why, "request bodies in a transfer coding are not accepted");
        }
        // Range lines leave the head because the library would otherwise interpret them itself;
        // the name and trimmed value are kept for the caller.
        if (EqualsIgnoreCase(name, "Range")) {
            held.emplace_back(name, value);
            continue;
        }
        rebuilt += line;
        rebuilt += "\r\n";
    }
    rebuilt += "\r\n";
    // Swapped in only once every line has passed, so no refusal leaves a half-built head.
    head.swap(rebuilt);
    return Verdict::Ok;
}

}  // namespace ServerTools
