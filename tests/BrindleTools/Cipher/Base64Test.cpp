/*
 * Pins the Base64 codec to fixed pairs in both directions, then feeds its decoder spaced text,
 * malformed text and its own output. Decode answers with an optional, which keeps an empty result,
 * valid for empty or blank text, apart from a failure.
 */
#include <gtest/gtest.h>

#include <random>

#include "BrindleTools/Base64.h"

namespace {

using BrindleTools::Base64;

TEST(Base64, StandardVectors) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto [plain, text] : cases) {
        EXPECT_EQ(Base64::Encode(plain), text);
        EXPECT_EQ(Base64::Decode(text), std::optional<std::string>(plain)) << text;
    }
    // The bits 11111011 11111111 split into 62, 63 and 60, which are '+', '/' and '8'; the table
    // above never reaches the last two alphabet characters.
    EXPECT_EQ(Base64::Encode(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(Base64, WhiteSpaceAnywhereIsIgnored) {
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy\n"), std::optional<std::string>("foobar"));
    EXPECT_EQ(Base64::Decode("  Z m9\tvYg = =  "), std::optional<std::string>("foob"));
    EXPECT_EQ(Base64::Decode(" \n "), std::optional<std::string>(""));
}

TEST(Base64, MalformedTextFails) {
    const char* bad[] = {"Zm9",   "Zm9v=", "Z===", "====", "Zm=v",  "Zg==Zg==",
                         "Zm9v*", "Zm9-",  "Zm9_", "Zg=",  "Zm9vY", "\x80\x80\x80\x80"};
    for (const char* text : bad) EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
}

TEST(Base64, RandomBytesRoundTrip) {
    std::mt19937 rng(7);
    // Lengths 0 to 299 go through all three remainders modulo 3, so no padding, "=" and "==" are
    // all covered.
    for (size_t n = 0; n < 300; ++n) {
        std::string bytes(n, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        std::string text = Base64::Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(Base64::Decode(text), std::optional<std::string>(bytes)) << n;
    }
}

}  // namespace
