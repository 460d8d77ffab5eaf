#pragma once
#include <string>

namespace AccountTools {

// User ids and login keys. A user id is 128 bits from the system's cryptographic random source
// as 32 lowercase hex digits: it is what a client shows to read and write its snapshot, so it
// must not be guessable. Login secrets (device ids, verified outside ids) are kept only as
// SHA-256 digests.
class AccountIds {
public:
    static std::string NewUserId();
    static bool IsUserId(const std::string& s);
    // kind + ":" + hex SHA-256 of the secret.
    static std::string LoginKey(const std::string& kind, const std::string& secret);
    // The first characters of an id, enough to follow one user through a log.
    static std::string ForLog(const std::string& userId);
    static std::string Hex(const unsigned char* bytes, size_t n);
};

}  // namespace AccountTools
