/*
 * Turns text into Base64 AES-256-CBC cipher text and back. Key and IV texts become bytes in
 * DeriveBytes, and both directions end in Run, which makes a fresh cipher context for each call
 * and reports failure by throwing. The key text and the IV constant sit in one process-wide
 * Settings behind a mutex; the two-argument forms take the IV from there but the key from their
 * caller. That mutex is not recursive, so code holding it must not call a method that locks it
 * again.
 */
#include "BrindleTools/AESUtils.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "BrindleTools/Base64.h"
#include "BrindleTools/TextEncoding.h"

namespace BrindleTools {
namespace {

// The mutex covers the three fields below it. Getters hand out copies, so a setter cannot change a
// value that a running call already holds.
struct Settings {
    std::mutex mutex;
    std::string keyText{AESUtils::defaultAesKey};
    std::array<uint8_t, 16> ivConstant = AESUtils::defaultAesKetByte;
    std::optional<std::string> ivText;  // built lazily from ivConstant
};

Settings& S() {
    // Never destroyed, so code running during shutdown still finds the settings.
    static Settings* s = new Settings();
    return *s;
}

// Pads to `units` UTF-16 code units with spaces, encodes as UTF-8 and keeps the first N bytes.
template <size_t N>
std::array<uint8_t, N> DeriveBytes(std::string_view text, size_t units) {
    std::string utf8 = TextEncoding::ToValidUtf8(text);
    size_t have = TextEncoding::Utf16Length(utf8);
    // With 16 units, a lone e-acute is one unit but two bytes, so 15 spaces make 17 bytes and the
    // last one is dropped. `units` must not be less than N, or the copy below could read past the
    // text.
    if (have < units) utf8.append(units - have, ' ');
    // Padded to N code units means at least N bytes.
    std::array<uint8_t, N> out{};
    std::memcpy(out.data(), utf8.data(), N);
    OPENSSL_cleanse(utf8.data(), utf8.size());
    return out;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Fetched once: an implicit fetch on every set-up costs a provider lookup each time.
const EVP_CIPHER* Cipher() {
    static const EVP_CIPHER* c = [] {
        // A failed fetch falls back to the library's own cipher object. The fetched one is kept
        // for the life of the process, as later calls share it.
        const EVP_CIPHER* f = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        return f ? f : EVP_aes_256_cbc();
    }();
    return c;
}

std::string Run(bool encrypt, std::string_view in, const AESUtils::KeyBytes& key,
                const AESUtils::IvBytes& iv) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw AESUtils::Error("cipher context unavailable");
    if (EVP_CipherInit_ex(ctx.get(), Cipher(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw AESUtils::Error("cipher set-up failed");
    // Padding gives even an empty plain text a whole block, so valid cipher text is never empty.
    if (!encrypt && (in.empty() || in.size() % 16 != 0))
        throw AESUtils::Error("cipher text is not a whole number of blocks");
    // OpenSSL takes int lengths; the margin of 32 keeps the cast below and the padded length in
    // range.
    if (in.size() > static_cast<size_t>(INT32_MAX) - 32) throw AESUtils::Error("data too large");
    // Padding adds 1 to 16 bytes: 20 bytes of plain text become 32, and so do 16.
    std::string out(in.size() + 16, '\0');
    int len1 = 0, len2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1) {
        // Decryption may have written plain text before the final step finds bad padding, so the
        // buffer is wiped before the throw.
        OPENSSL_cleanse(out.data(), out.size());
        throw AESUtils::Error(encrypt ? "encryption failed" : "bad padding: wrong key or damaged data");
    }
    // For 32 bytes that hold 20 of plain text, the update yields 16 and the final step 4.
    out.resize(static_cast<size_t>(len1 + len2));
    return out;
}

std::string DefaultIvText() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.ivText) {
        s.ivText = TextEncoding::ToValidUtf8(
            std::string_view(reinterpret_cast<const char*>(s.ivConstant.data()), s.ivConstant.size()));
    }
    return *s.ivText;
}

}  // namespace

AESUtils::KeyBytes AESUtils::DeriveKey(std::string_view keyText) {
    return DeriveBytes<32>(keyText, 32);
}

AESUtils::IvBytes AESUtils::DeriveIV(std::string_view ivText) {
    return DeriveBytes<16>(ivText, 16);
}

std::string AESUtils::EncryptBytes(std::string_view plain, const KeyBytes& key, const IvBytes& iv) {
    return Run(true, plain, key, iv);
}

std::string AESUtils::DecryptBytes(std::string_view cipher, const KeyBytes& key, const IvBytes& iv) {
    return Run(false, cipher, key, iv);
}

std::string AESUtils::AESEncrypt(std::string_view Data, std::string_view Key, std::string_view Vector) {
    KeyBytes key = DeriveKey(Key);
    IvBytes iv = DeriveIV(Vector);
    std::string cipher;
    if (TextEncoding::IsValidUtf8(Data)) {
        cipher = EncryptBytes(Data, key, iv);
    } else {
        cipher = EncryptBytes(TextEncoding::ToValidUtf8(Data), key, iv);
    }
    OPENSSL_cleanse(key.data(), key.size());
    return Base64::Encode(cipher);
}

std::string AESUtils::AESDecrypt(std::string_view Data, std::string_view Key, std::string_view Vector) {
    auto cipher = Base64::Decode(Data);
    if (!cipher) throw Error("not Base64 text");
    KeyBytes key = DeriveKey(Key);
    IvBytes iv = DeriveIV(Vector);
    std::string plain;
    // The derived key is wiped on failure too, and the same exception then goes on to the caller.
    try {
        plain = DecryptBytes(*cipher, key, iv);
    } catch (...) {
        OPENSSL_cleanse(key.data(), key.size());
        throw;
    }
    OPENSSL_cleanse(key.data(), key.size());
    if (!TextEncoding::IsValidUtf8(plain)) plain = TextEncoding::ToValidUtf8(plain);
    return plain;
}

std::string AESUtils::AESEncrypt(std::string_view Data, std::string_view Key) {
    return AESEncrypt(Data, Key, DefaultIvText());
}

// Works through its side effect: the set-up makes Cipher() fill its static, which later calls
// reuse. A failure here is not reported; Run does its own set-up and throws if that fails.
void AESUtils::Prepare() {
    Ctx ctx(EVP_CIPHER_CTX_new());
    const KeyBytes key{};
    const IvBytes iv{};
    if (ctx) EVP_CipherInit_ex(ctx.get(), Cipher(), nullptr, key.data(), iv.data(), 0);
}

std::string AESUtils::AESDecrypt(std::string_view Data, std::string_view Key) {
    return AESDecrypt(Data, Key, DefaultIvText());
}

std::string AESUtils::aesKey() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.keyText;
}

void AESUtils::SetAesKey(std::string keyText) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Wiped before the assignment, which may free the old buffer with the key text still in it.
    OPENSSL_cleanse(s.keyText.data(), s.keyText.size());
    s.keyText = std::move(keyText);
}

std::array<uint8_t, 16> AESUtils::aesKetByte() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.ivConstant;
}

void AESUtils::SetAesKetByte(const std::array<uint8_t, 16>& bytes) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.ivConstant = bytes;
    // Without this the next call would go on using the IV text built from the old constant.
    s.ivText.reset();
}

std::string AESUtils::aesKeyStr() {
    return DefaultIvText();
}

void AESUtils::ResetSettings() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.keyText = std::string(defaultAesKey);
    s.ivConstant = defaultAesKetByte;
    s.ivText.reset();
}

}  // namespace BrindleTools
