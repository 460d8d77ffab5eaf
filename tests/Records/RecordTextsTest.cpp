/*
 * Checks RecordTexts, which presents the elements of one positional record as texts and parses
 * them on request as integers or floats. Records pass through JsonArrayReader::ForEach inside an
 * added outer array, so each arrives as a single element; the static parsing and splitting
 * functions are also tried on plain strings. The rule behind most cases is that a value reads the
 * same whether the JSON holds it as a number or as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "Records/JsonArrayReader.h"
#include "Records/RecordTexts.h"

namespace {

// Builds a std::string from each text inside the callback, because the RecordTexts object ends
// with it.
std::vector<std::string> TextsOf(const std::string& recordJson) {
    std::vector<std::string> out;
    JsonArrayReader::ForEach("[" + recordJson + "]", [&](const JsonElement& e) {
        RecordTexts t(e);
        for (size_t i = 0; i < t.size(); ++i) out.emplace_back(t[i]);
    });
    return out;
}

TEST(RecordTexts, NumbersReadAsTheirDecimalText) {
    EXPECT_EQ(
        TextsOf(R"([1500, -7, 1500.0, 0.50, 1.5e3, 1e9, 128.5, 1e300, 18446744073709551615, "a\"b", ""])"),
        (std::vector<std::string>{"1500", "-7", "1500", "0.5", "1500", "1000000000", "128.5", "1e+300",
                                  "18446744073709551615", "a\"b", ""}));
}

TEST(RecordTexts, NumbersAndTheirTextReadAlike) {
    // Each row: the same value written as a JSON number and as text.
    const std::pair<const char*, const char*> rows[] = {{"1500", "\"1500\""},
                                                        {"1500.0", "\"1500\""},
                                                        {"-2147483648", "\"-2147483648\""},
                                                        {"0.25", "\"0.25\""},
                                                        {"16777217", "\"16777217\""}};
    for (auto [number, text] : rows) {
        JsonArrayReader::ForEach(std::string("[[") + number + "," + text + "]]", [&](const JsonElement& e) {
            RecordTexts t(e);
            // Both results start at 0 and failures become flags, so two refusals compare equal
            // while a refusal on one side only shows up in ia and ib.
            int32_t a = 0, b = 0;
            bool ia = true, ib = true;
            try {
                a = t.Int(0, "x");
            } catch (const RecordError&) {
                ia = false;
            }
            try {
                b = t.Int(1, "x");
            } catch (const RecordError&) {
                ib = false;
            }
            EXPECT_EQ(ia, ib) << number;
            EXPECT_EQ(a, b) << number;
            // Exact equality is intended: 16777217 is 2^24 + 1, which a float cannot hold, so both
            // forms must round to the same neighbour.
            EXPECT_EQ(t.Float(0, "x"), t.Float(1, "x")) << number;
        });
    }
    // 3000000000 is above the int32 maximum of 2147483647, and 1.5 has a fraction; neither may be
    // cut down to fit.
    JsonArrayReader::ForEach("[[3000000000, 1.5]]", [](const JsonElement& e) {
        RecordTexts t(e);
        EXPECT_THROW(t.Int(0, "x"), RecordError);
        EXPECT_THROW(t.Int(1, "x"), RecordError);
    });
}

TEST(RecordTexts, OnlyTheFirstPositionsAreKept) {
    std::string json = "[";
    // Each element equals its index, so the last text kept names the last position kept. The test
    // needs kCapacity to be no more than 30.
    for (int i = 0; i < 30; ++i) json += (i ? "," : "") + std::to_string(i);
    json += "]";
    auto texts = TextsOf(json);
    ASSERT_EQ(texts.size(), RecordTexts::kCapacity);
    EXPECT_EQ(texts.back(), std::to_string(RecordTexts::kCapacity - 1));
}

// An empty optional marks text that must be refused. Outer spaces and one sign are allowed, but
// "4.0" is not, although the JSON number 1500.0 passes as an integer because its text is already
// "1500".
TEST(RecordTexts, IntegerText) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"+42", 42},
        {"-42", -42},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"", {}},
        {" ", {}},
        {"4.0", {}},
        {"1e3", {}},
        {"0x10", {}},
        {"12abc", {}},
        {"+-1", {}},
        {"--1", {}},
        {"1 2", {}},
    };
    for (auto& [text, want] : cases) {
        int32_t v = -1;
        bool ok = RecordTexts::TryInt(text, v);
        EXPECT_EQ(ok, want.has_value()) << '"' << text << '"';
        if (ok && want) {
            EXPECT_EQ(v, *want) << text;
        }
    }
}

// Exponents and a missing digit on one side of the point are fine. "1e39" is refused because it
// exceeds the float maximum of about 3.4e38, and a comma is no decimal point.
TEST(RecordTexts, DecimalText) {
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"128.5", 128.5f}, {"-0.1", -0.1f}, {" 1.0 ", 1.0f}, {"+2", 2.0f}, {".5", 0.5f}, {"5.", 5.0f},
        {"1e3", 1000.0f},  {"1E-2", 0.01f}, {"", {}},        {"inf", {}},  {"nan", {}},  {"1e39", {}},
        {"0x1p3", {}},     {"1,5", {}},     {"1.2.3", {}},   {"abc", {}},
    };
    for (auto& [text, want] : cases) {
        float v = -1;
        bool ok = RecordTexts::TryFloat(text, v);
        EXPECT_EQ(ok, want.has_value()) << '"' << text << '"';
        if (ok && want) {
            EXPECT_FLOAT_EQ(v, *want) << text;
        }
    }
}

// The result has one piece more than there are separators: three semicolons give four pieces, and
// empty text gives one empty piece.
TEST(RecordTexts, SplitKeepsEmptyPieces) {
    EXPECT_EQ(RecordTexts::Split("", ';'), (std::vector<std::string>{""}));
    EXPECT_EQ(RecordTexts::Split("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
}

}  // namespace
