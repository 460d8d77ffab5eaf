// Decrypt and unpad: any bytes either fail cleanly or decrypt to a plain text that encrypts back
// to exactly those bytes (CBC with a fixed key and IV is a bijection onto well-padded blocks).
// The same bytes read as data file text go through Base64, the cipher and the UTF-8 clean-up.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/TextEncoding.h"

using BrindleTools::AESUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AESUtils::KeyBytes key = AESUtils::DeriveKey(AESUtils::aesKey());
    static const AESUtils::IvBytes iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    std::string in(reinterpret_cast<const char*>(data), size);
    try {
        std::string plain = AESUtils::DecryptBytes(in, key, iv);
        if (plain.size() >= in.size() || in.size() - plain.size() > 16) std::abort();
        if (AESUtils::EncryptBytes(plain, key, iv) != in) std::abort();
    } catch (const AESUtils::Error&) {
    }
    try {
        std::string text = AESUtils::AESDecrypt(in, AESUtils::aesKey());
        if (!BrindleTools::TextEncoding::IsValidUtf8(text)) std::abort();
    } catch (const AESUtils::Error&) {
    }
    return 0;
}
