/*
 * Checks that text is packed as gzip inside Base64 and comes back unchanged, both through zlib
 * directly and through DecompressString. Damaged input has to yield no value plus a fixed error
 * text for its kind of damage. The last test bounds the unpacked size, so a small input cannot
 * claim unlimited memory.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "BrindleTools/Base64.h"
#include "BrindleTools/ZipUtils.h"

using BrindleTools::Base64;
using BrindleTools::ZipUtils;

TEST(ZipUtilsTest, PackedTextIsBase64OfAGzipStreamOfTheUtf8Text) {
    const std::string text = "{\"name\":\"Ünïcødé ♪\",\"coin\":12}";
    std::string packed = ZipUtils::CompressString(text);
    EXPECT_EQ(packed.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(packed.size() % 4, 0u);
    auto gz = Base64::Decode(packed);
    ASSERT_TRUE(gz);
    // A gzip stream has at least a 10-byte header and an 8-byte trailer, and the two reads below
    // need bytes 0 and 1 to exist.
    ASSERT_GE(gz->size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>((*gz)[0]), 0x1f) << "gzip magic";
    EXPECT_EQ(static_cast<unsigned char>((*gz)[1]), 0x8b);
    // Any gzip reader gives the text back: zlib's own in gzip mode.
    std::string out(text.size() + 16, '\0');
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(gz->data());
    z.avail_in = static_cast<uInt>(gz->size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, text);
    EXPECT_EQ(ZipUtils::DecompressString(packed), text);
    EXPECT_EQ(ZipUtils::DecompressString(ZipUtils::CompressString("")), "");
}

TEST(ZipUtilsTest, DamagedPackedTextUnpacksToNothing) {
    std::string good = ZipUtils::GzipBytes("hello hello hello hello");
    std::string flipped = good;
    // The trailer is four CRC bytes followed by four length bytes, so size - 6 is the third CRC
    // byte. The compressed data stays intact and only the checksum comparison can notice.
    flipped[good.size() - 6] ^= 0x5a;  // inside the CRC trailer
    std::string wrongHeader = good;
    wrongHeader[0] = 0x78;
    struct Case {
        const char* what;
        std::string packed;
        const char* error;
    } cases[] = {
        {"not Base64", "%%%not base64%%%", "not Base64 text"},
        {"empty", "", "gzip stream cut short"},
        {"cut short", Base64::Encode(good.substr(0, good.size() - 4)), "gzip stream cut short"},
        {"checksum", Base64::Encode(flipped), "gzip data damaged"},
        {"zlib, not gzip", Base64::Encode(wrongHeader), "gzip data damaged"},
        {"bytes after the end", Base64::Encode(good + "xyz"), "bytes after the end of the gzip stream"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ZipUtils::DecompressString(c.packed, ZipUtils::kDefaultMaxUnpackedBytes, &error))
            << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(ZipUtilsTest, AGzipBombStopsAtTheLimitWithoutInflatingItAll) {
    // 64 MiB of zeros packs to about 64 KB.
    std::string zeros(64u << 20, '\0');
    std::string packed = ZipUtils::CompressString(zeros);
    // Base64 adds a third, so about 64 KB becomes some 87 KB, well under this bound.
    ASSERT_LT(packed.size(), 200000u);
    std::string error;
    EXPECT_FALSE(ZipUtils::DecompressString(packed, 1u << 20, &error));
    EXPECT_EQ(error, "unpacked text larger than allowed");
    EXPECT_TRUE(ZipUtils::DecompressString(ZipUtils::CompressString(std::string(1u << 20, 'a')), 1u << 20))
        << "exactly at the limit is allowed";
}
