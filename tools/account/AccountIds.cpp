/*
 * Makes, checks and shortens the strings that identify accounts. NewUserId and LoginKey both write
 * their bytes through Hex, whose lowercase digits are the form IsUserId accepts, so a change of
 * case there would make new ids invalid.
 */
#include "AccountIds.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace AccountTools {

std::string AccountIds::Hex(const unsigned char* bytes, size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: the byte 0x3f becomes "3f".
        s += hex[bytes[i] >> 4];
        s += hex[bytes[i] & 15];
    }
    return s;
}

std::string AccountIds::NewUserId() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof(b)) != 1) throw std::runtime_error("no random bytes for a user id");
    return Hex(b, sizeof(b));
}

bool AccountIds::IsUserId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string AccountIds::LoginKey(const std::string& kind, const std::string& secret) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(secret.data(), secret.size(), d, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return kind + ":" + Hex(d, n);
}

std::string AccountIds::ForLog(const std::string& userId) {
    // Text that is not an id may be anything a client sent, so none of it reaches the log.
    if (!IsUserId(userId)) return "-";
    return userId.substr(0, 6) + "..";
}

}  // namespace AccountTools
