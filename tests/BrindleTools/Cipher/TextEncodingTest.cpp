#include <gtest/gtest.h>

#include "BrindleTools/TextEncoding.h"

namespace {

using BrindleTools::TextEncoding;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(TextEncoding, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},  // e-acute, euro, U+1F3B5
        {R, R},                                    // a real U+FFFD stays
        {"\x80", R},                               // lone continuation
        {"\xFF", R},                               // never valid
        {"\xC0\xAF", R + R},                       // overlong lead: two subparts
        {"\xE0\x80\xAF", R + R + R},               // E0 needs A0..BF next
        {"\xED\xA0\x80", R + R + R},               // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},       // above U+10FFFF
        {"\xE2\x82", R},                           // cut short at the end: one subpart
        {"\xE2\x82"
         "A",
         R + "A"},  // cut short before ASCII
        {"\xF0\x9F\x8E"
         "x",
         R + "x"},  // three of four bytes
        {"ab\xC3", "ab" + R},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"123456789\xFF"
         "abcdefghij",
         "123456789" + R + "abcdefghij"},  // past the 8-byte fast path
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(TextEncoding::ToValidUtf8(in), want) << testing::PrintToString(in);
        EXPECT_EQ(TextEncoding::IsValidUtf8(in), in == want) << testing::PrintToString(in);
    }
}

TEST(TextEncoding, Utf16LengthCountsCodeUnitsOfTheReplacedText) {
    EXPECT_EQ(TextEncoding::Utf16Length(""), 0u);
    EXPECT_EQ(TextEncoding::Utf16Length("abc"), 3u);
    EXPECT_EQ(TextEncoding::Utf16Length("\xC3\xA9"), 1u);
    EXPECT_EQ(TextEncoding::Utf16Length("\xF0\x9F\x8E\xB5"), 2u);  // a surrogate pair
    EXPECT_EQ(TextEncoding::Utf16Length("a\xFF\xC0\xAF"), 4u);
}

TEST(TextEncoding, Utf16RoundTripAndLoneSurrogates) {
    std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";
    std::u16string units = TextEncoding::Utf8ToUtf16(text);
    EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83C, 0xDFB5}));
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(units), text);
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(std::u16string{0xD83C, u'x'}), R + "x");
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(std::u16string{0xDFB5}), R);
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(std::u16string{u'a', 0xD83C}), "a" + R);
}

}  // namespace
