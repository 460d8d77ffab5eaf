/*
 * Checks text encryption by round trips, by refusal of damaged input, by the exact bytes that key
 * and IV text turn into, and against the openssl tool. Text is encrypted and Base64-encoded on the
 * way out and takes the reverse path back, while the derivation functions expose the raw key and
 * IV for comparison. The current key and default IV are settings shared by the whole process, so
 * the fixture restores them after each test. The last test starts a process through popen and
 * needs openssl on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/Base64.h"
#include "Support/TestSupport.h"

namespace {

using BrindleTools::AESUtils;
using BrindleTools::Base64;

// Several tests need this to be exactly 32 bytes, so that derivation neither pads nor cuts it.
const std::string kKey(AESUtils::defaultAesKey);

class AESUtilsTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so changed settings cannot leak into the next
    // test.
    void TearDown() override { AESUtils::ResetSettings(); }
};

// Takes ints because values above 0x7F in braces would be a narrowing error where char is signed.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}
template <size_t N>
std::string AsString(const std::array<uint8_t, N>& a) {
    return std::string(reinterpret_cast<const char*>(a.data()), N);
}

TEST_F(AESUtilsTest, RoundTripsWithTheCipherBlockLayout) {
    struct Case {
        std::string text;
        // Padding always adds 1 to 16 bytes, so n bytes become 16 * (n / 16 + 1) with whole
        // division: the 27-byte non-ASCII text gives 32, and 10000, an exact multiple, gives
        // 10016.
        size_t cipherBytes;
    };
    const Case cases[] = {
        {"", 16},                  // one block of padding
        {"0123456789abcdef", 32},  // exactly one block gives two
        {"0123456789abcde", 16},
        {"[[\"Ch\xC3\xA2teau\",\"\xE6\x9B\xB2\",\"\xF0\x9F\x8E\xB5\"]]", 32},  // non-ASCII
        {std::string(10000, 'x'), 10016},
    };
    for (const auto& c : cases) {
        for (bool explicitIv : {false, true}) {
            std::string enc = explicitIv ? AESUtils::AESEncrypt(c.text, kKey, "some iv text")
                                         : AESUtils::AESEncrypt(c.text, kKey);
            EXPECT_EQ(enc.find_first_of("\r\n "), std::string::npos);
            auto raw = Base64::Decode(enc);
            ASSERT_TRUE(raw);
            EXPECT_EQ(raw->size(), c.cipherBytes) << c.text.size();
            std::string dec = explicitIv ? AESUtils::AESDecrypt(enc, kKey, "some iv text")
                                         : AESUtils::AESDecrypt(enc, kKey);
            EXPECT_EQ(dec, c.text);
        }
    }
}

TEST_F(AESUtilsTest, WrongKeyOrIvFails) {
    const std::string text = R"([[2017,"Lights","The Band","normal","coin","300","",100]])";
    std::string enc = AESUtils::AESEncrypt(text, kKey);
    // Only the last of the 32 bytes differs, which shows that the whole key counts. A wrong key
    // can yield valid padding by chance, about once in 256, but with fixed inputs the outcome is
    // the same on every run; recheck it if the text or key changes.
    std::string lastCharChanged = kKey.substr(0, 31) + "j";
    EXPECT_THROW(AESUtils::AESDecrypt(enc, lastCharChanged), AESUtils::Error);
    // A wrong IV spoils only the first block, so the padding may still check out: then the text
    // is what gives it away.
    std::string wrongIv;
    try {
        wrongIv = AESUtils::AESDecrypt(enc, kKey, "another iv");
    } catch (const AESUtils::Error&) {
        wrongIv = "<failed>";
    }
    EXPECT_NE(wrongIv, text);
    const std::string tail = text.substr(16);
    // Compared from the end, because the spoiled first 16 bytes can grow when invalid ones are
    // replaced by the three-byte U+FFFD.
    EXPECT_TRUE(wrongIv.size() >= tail.size() &&
                wrongIv.compare(wrongIv.size() - tail.size(), tail.size(), tail) == 0)
        << "CBC: only the first block depends on the IV";
}

TEST_F(AESUtilsTest, DamagedInputFails) {
    std::string enc = AESUtils::AESEncrypt("[1,2,3]", kKey);
    // The shortened entry is still well-formed Base64: 7 bytes encrypt to 16, which is 24
    // characters, and the 20 that remain decode to 15 bytes, one short of a block.
    const std::string bad[] = {
        "",                             // no block at all
        "not base64!",                  // foreign characters
        enc.substr(0, enc.size() - 4),  // cut short by a block's worth of text
        Base64::Encode("0123456789"),   // not a whole block
        "[1,2,3]",                      // plain JSON
    };
    for (const auto& b : bad) EXPECT_THROW(AESUtils::AESDecrypt(b, kKey), AESUtils::Error) << b;
}

TEST_F(AESUtilsTest, WhiteSpaceInTheTextIsIgnored) {
    std::string enc = AESUtils::AESEncrypt(std::string(200, 'q'), kKey);
    std::string wrapped;
    // 200 bytes encrypt to 208, or 280 characters, so this makes four full lines and one of 24.
    for (size_t i = 0; i < enc.size(); i += 64) wrapped += enc.substr(i, 64) + "\r\n";
    EXPECT_EQ(AESUtils::AESDecrypt("  " + wrapped + "\t", kKey), std::string(200, 'q'));
}

TEST_F(AESUtilsTest, KeyTextIsPaddedWithSpacesAndCutTo32Bytes) {
    EXPECT_EQ(AESUtils::DeriveKey("abc"), AESUtils::DeriveKey("abc" + std::string(29, ' ')));
    EXPECT_EQ(AsString(AESUtils::DeriveKey("abc")), "abc" + std::string(29, ' '));
    EXPECT_EQ(AESUtils::DeriveKey(kKey + "and more"), AESUtils::DeriveKey(kKey));
    EXPECT_EQ(AsString(AESUtils::DeriveKey(kKey)), kKey);
    EXPECT_EQ(AESUtils::AESEncrypt("x", "abc"), AESUtils::AESEncrypt("x", "abc" + std::string(29, ' ')));
    EXPECT_NE(AESUtils::AESEncrypt("x", "abc"), AESUtils::AESEncrypt("x", "abd"));

    // Padding counts characters (UTF-16 code units), the cut counts bytes.
    const std::string ru = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // four Cyrillic letters, 8 bytes
    // Four characters get 28 spaces, making 36 bytes; the cut to 32 leaves 24 of them.
    EXPECT_EQ(AsString(AESUtils::DeriveKey(ru)), ru + std::string(24, ' '));
    std::string euros;
    for (int i = 0; i < 11; ++i) euros += "\xE2\x82\xAC";  // 11 characters, 33 bytes
    // Ten characters fill 30 bytes, so the last two key bytes are the start of the eleventh.
    EXPECT_EQ(AsString(AESUtils::DeriveKey(euros)), euros.substr(0, 32)) << "cut inside the 11th character";
    // An invalid byte counts as U+FFFD: one character, three bytes.
    EXPECT_EQ(AsString(AESUtils::DeriveKey("\xFF")), "\xEF\xBF\xBD" + std::string(29, ' '));
}

TEST_F(AESUtilsTest, DefaultIvTextReplacesInvalidBytesOfTheConstant) {
    // The IV's 16 bytes end right after "-1" (9 + 2 + 3 + 2), so the final U+FFFD and the padding
    // do not reach it.
    EXPECT_EQ(AESUtils::aesKeyStr(), "Rhythmora\xC3\xA9\xEF\xBF\xBD-1\xEF\xBF\xBD");
    // 14 characters padded to 16 make 21 bytes; the first 16 are the IV.
    EXPECT_EQ(AsString(AESUtils::DeriveIV(AESUtils::aesKeyStr())),
              Bytes({0x52, 0x68, 0x79, 0x74, 0x68, 0x6D, 0x6F, 0x72, 0x61, 0xC3, 0xA9, 0xEF, 0xBF, 0xBD, 0x2D,
                     0x31}));
    EXPECT_EQ(AESUtils::AESEncrypt("abc", kKey), AESUtils::AESEncrypt("abc", kKey, AESUtils::aesKeyStr()));
    EXPECT_EQ(AsString(AESUtils::DeriveIV("iv")), "iv" + std::string(14, ' '));
}

TEST_F(AESUtilsTest, SettingsChangeTheKeyAndTheDefaultIv) {
    // Equal text, key and IV give equal output, which lets this value be compared again after the
    // reset.
    std::string before = AESUtils::AESEncrypt("abc", AESUtils::aesKey());
    EXPECT_EQ(AESUtils::aesKey(), kKey);

    std::array<uint8_t, 16> other{};
    // Plain ASCII, 'A' to 'P', fills all 16 bytes, so the text form needs no replacement and the
    // IV no padding.
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>('A' + i);
    AESUtils::SetAesKetByte(other);
    EXPECT_EQ(AESUtils::aesKetByte(), other);
    EXPECT_EQ(AESUtils::aesKeyStr(), "ABCDEFGHIJKLMNOP");
    EXPECT_NE(AESUtils::AESEncrypt("abc", kKey), before);
    // Here a wrong IV does break the padding, since "abc" and its 13 padding bytes share the first
    // block. The last byte becomes 0x0D ^ 0x31 ^ 0x50 = 0x6C, which is no valid padding length.
    EXPECT_THROW(AESUtils::AESDecrypt(before, kKey), AESUtils::Error);

    AESUtils::SetAesKey("another key");
    EXPECT_EQ(AESUtils::aesKey(), "another key");
    // The comparison below needs both the key and the IV bytes back at their defaults.
    AESUtils::ResetSettings();
    EXPECT_EQ(AESUtils::AESEncrypt("abc", AESUtils::aesKey()), before);
}

TEST_F(AESUtilsTest, InvalidUtf8IsReplacedBothWays) {
    auto key = AESUtils::DeriveKey(kKey);
    auto iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    // EncryptBytes is used to get the raw 0xFF into the cipher text; AESEncrypt would replace it
    // first, as the last check shows.
    std::string enc = Base64::Encode(AESUtils::EncryptBytes("[\"a\xFF\"]", key, iv));
    EXPECT_EQ(AESUtils::AESDecrypt(enc, kKey), "[\"a\xEF\xBF\xBD\"]");
    EXPECT_EQ(AESUtils::AESEncrypt("a\xFF", kKey), AESUtils::AESEncrypt("a\xEF\xBF\xBD", kKey));
}

// The format is plain AES-256-CBC + PKCS#7 + Base64: the OpenSSL command line tool, given the
// derived key and IV in hex, must produce and read the very same text.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

std::string RunOpenSsl(const std::string& args) {
    std::string out;
    // Error output is merged in so that a failure shows openssl's own message; a mere warning
    // would also end up in the compared text.
    FILE* p = popen(("openssl " + args + " 2>&1").c_str(), "r");
    if (!p) return "<popen failed>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // This is a wait status, not the bare exit code, so on Linux an exit code of 1 is reported as
    // 256.
    int rc = pclose(p);
    if (rc != 0) ADD_FAILURE() << "openssl " << args << " exited with " << rc << ": " << out;
    return out;
}

TEST_F(AESUtilsTest, MatchesTheOpenSslCommandLineTool) {
    ::rhtest::TempDir dir;
    const std::string plain = "[[1500,\"0\",2],[\"x\xC3\xA9\",1]]";
    { std::ofstream(dir.file("plain.json"), std::ios::binary) << plain; }
    auto key = AESUtils::DeriveKey(kKey);
    auto iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    std::string kiv = " -K " + Hex(key.data(), key.size()) + " -iv " + Hex(iv.data(), iv.size());

    // The temporary stream above closes at the end of its statement, so the file is complete
    // before openssl opens it. -A keeps the Base64 on one line, as AESEncrypt does.
    std::string theirs = RunOpenSsl("enc -aes-256-cbc -base64 -A" + kiv + " -in " + dir.file("plain.json"));
    while (!theirs.empty() && (theirs.back() == '\n' || theirs.back() == '\r')) theirs.pop_back();
    EXPECT_EQ(theirs, AESUtils::AESEncrypt(plain, kKey));

    { std::ofstream(dir.file("ours.txt"), std::ios::binary) << AESUtils::AESEncrypt(plain, kKey); }
    EXPECT_EQ(RunOpenSsl("enc -d -aes-256-cbc -base64 -A" + kiv + " -in " + dir.file("ours.txt")), plain);
}

}  // namespace
