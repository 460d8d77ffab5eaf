/*
 * Checks the conversion between UTF-8 text and UTF-16 little-endian bytes in both directions. The
 * euro sign U+20AC, for instance, becomes AC 20.
 */
#include <gtest/gtest.h>

#include "BrindleTools/StringBytesConverter.h"

namespace {

using BrindleTools::Utils::StringBytesConverter;

TEST(StringBytesConverter, TwoBytesPerCodeUnitLowByteFirst) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Ab", std::string("A\0b\0", 4)},
        {"\xC3\xA9", std::string("\xE9\0", 2)},
        {"\xE2\x82\xAC", std::string("\xAC\x20", 2)},
        {"\xF0\x9F\x8E\xB5", std::string("\x3C\xD8\xB5\xDF", 4)},  // a surrogate pair
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(StringBytesConverter::ConvertToBytes(text), bytes) << text;
        EXPECT_EQ(StringBytesConverter::ConvertToString(bytes), text) << text;
    }
}

TEST(StringBytesConverter, OddCountIsRejectedAndLoneSurrogatesReplaced) {
    EXPECT_THROW(StringBytesConverter::ConvertToString(std::string("A\0B", 3)), std::invalid_argument);
    // The bytes 3C D8 form the unit 0xD83C, a high surrogate. The next unit is 'A', no low
    // surrogate, so the first becomes U+FFFD and 'A' survives.
    EXPECT_EQ(StringBytesConverter::ConvertToString(std::string("\x3C\xD8"
                                                                "A\0",
                                                                4)),
              "\xEF\xBF\xBD"
              "A");
}

}  // namespace
