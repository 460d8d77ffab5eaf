#include "OpenIdVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "AccountIds.h"

namespace AccountTools {

std::string OpenIdVerifier::Mac(const std::string& id) const {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(id.data()), id.size(), out, &n))
        return {};
    return AccountIds::Hex(out, n);
}

std::string OpenIdVerifier::Sign(const std::string& id) const {
    return id + "." + Mac(id);
}

std::optional<std::string> OpenIdVerifier::Verify(const std::string& openId) const {
    if (!enabled()) return std::nullopt;
    auto dot = openId.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string id = openId.substr(0, dot);
    std::string given = openId.substr(dot + 1);
    std::string expected = Mac(id);
    if (expected.empty() || given.size() != expected.size()) return std::nullopt;
    if (CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0) return std::nullopt;
    return id;
}

}  // namespace AccountTools
