#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace BrindleTools {

// The cipher of every data file: AES-256-CBC, PKCS#7 padding, Base64 text. No header, no stored
// IV, no checksum; a wrong key or damaged data most often shows as a padding error.
//
// Keys and IVs are given as text and derived by padding: the key text is padded on the right
// with spaces to 32 UTF-16 code units, encoded as UTF-8 and cut to 32 bytes; an IV text the same
// way with 16. The default IV text is the configured 16-byte constant decoded as UTF-8, each
// ill-formed subpart becoming U+FFFD, so bytes of the constant that are not valid UTF-8 never
// reach the IV as they are.
//
// The key text and the IV constant are settings (defaults below); they are never logged and no
// error message carries them. Settings and calls are safe from any thread.
class AESUtils {
public:
    // Every failure: not Base64, wrong key or IV, bad padding, damaged data. No partial results.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    using KeyBytes = std::array<uint8_t, 32>;
    using IvBytes = std::array<uint8_t, 16>;

    static constexpr std::string_view defaultAesKey = "Qe4TbVr8LpZw1XnKc7HyFm2DgJu5SoAi";
    // "Rhythmora", e-acute (valid two-byte UTF-8), 0xFF (never valid), "-1", and a three-byte
    // sequence cut short at the end: the default IV text is therefore "Rhythmora\u00e9\uFFFD-1\uFFFD".
    static constexpr std::array<uint8_t, 16> defaultAesKetByte = {
        0x52, 0x68, 0x79, 0x74, 0x68, 0x6D, 0x6F, 0x72, 0x61, 0xC3, 0xA9, 0xFF, 0x2D, 0x31, 0xE2, 0x82};

    // Data: UTF-8 text (ill-formed bytes are taken as U+FFFD). Returns Base64 text.
    static std::string AESEncrypt(std::string_view Data, std::string_view Key, std::string_view Vector);
    // Returns the plain text as well-formed UTF-8 (ill-formed bytes become U+FFFD). Throws Error.
    static std::string AESDecrypt(std::string_view Data, std::string_view Key, std::string_view Vector);
    // The same with the default IV text: the forms every data file uses.
    static std::string AESEncrypt(std::string_view Data, std::string_view Key);
    static std::string AESDecrypt(std::string_view Data, std::string_view Key);

    // Settings. The key text every data file uses, and the constant the default IV text is built from.
    // Loads OpenSSL's provider and the cipher now, from any thread: the first decrypt otherwise
    // pays about a millisecond for it. The app does it on a worker at start-up.
    static void Prepare();

    static std::string aesKey();
    static void SetAesKey(std::string keyText);
    static std::array<uint8_t, 16> aesKetByte();
    static void SetAesKetByte(const std::array<uint8_t, 16>& bytes);
    // The default IV text, built from the constant at first use and after every change of it.
    static std::string aesKeyStr();
    // Back to the compiled-in defaults.
    static void ResetSettings();

    // Derivation and the raw cipher, for tools and tests that work below the text layer.
    static KeyBytes DeriveKey(std::string_view keyText);
    static IvBytes DeriveIV(std::string_view ivText);
    static std::string EncryptBytes(std::string_view plain, const KeyBytes& key, const IvBytes& iv);
    // Throws Error on bad length or padding.
    static std::string DecryptBytes(std::string_view cipher, const KeyBytes& key, const IvBytes& iv);
};

}  // namespace BrindleTools
