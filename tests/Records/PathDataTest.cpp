/*
 * Checks that a positional record of a title, four integer weights and a semicolon-separated
 * offset text becomes a PathData, and that a record with a missing or malformed part throws
 * RecordError.
 */
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "Records/PathData.h"

namespace {

using rhtest::ReadRecord;

TEST(PathData, TitleWeightsAndOffsets) {
    PathData p = ReadRecord<PathData>(R"(["Zigzag", 4, "3", 2, "1", "0.1;-0.1"])");
    EXPECT_EQ(p.Title, "Zigzag");
    EXPECT_EQ(p.CountWeight, (std::array<int, 4>{4, 3, 2, 1}));
    // ASSERT rather than EXPECT, because the indexing below needs both elements to exist.
    ASSERT_EQ(p.SingleOffset.size(), 2u);
    EXPECT_FLOAT_EQ(p.SingleOffset[0], 0.1f);
    EXPECT_FLOAT_EQ(p.SingleOffset[1], -0.1f);
}

TEST(PathData, OffsetTextForms) {
    // Wholly empty text means no offsets, whereas an empty piece beside a semicolon, as in "0.1;",
    // is an error. A bare number counts as one offset.
    EXPECT_TRUE(ReadRecord<PathData>(R"(["P", 1, 1, 1, 1, ""])").SingleOffset.empty());
    auto one = ReadRecord<PathData>(R"(["P", 1, 1, 1, 1, 0.25])").SingleOffset;
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0], 0.25f);
}

TEST(PathData, BrokenPatternsFail) {
    const char* bad[] = {
        R"(["P", 1, 1, 1, 1])",           // five values
        R"(["P", 1, "x", 1, 1, ""])",     // weight
        R"(["P", 1, 1.5, 1, 1, ""])",     // weight is an integer
        R"(["P", 1, 1, 1, 1, "0.1;y"])",  // offset
        R"(["P", 1, 1, 1, 1, "0.1;"])",   // empty piece
        R"(["P", 1, 1, 1, 1, "0.1;;0.2"])",
    };
    for (const char* json : bad) EXPECT_THROW(ReadRecord<PathData>(json), RecordError) << json;
}

}  // namespace
