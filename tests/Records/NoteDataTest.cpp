/*
 * Checks how a note is built from a positional JSON array or from a list of strings, and which
 * inputs make the build throw RecordError. The JSON cases go through ReadRecord, which hands the
 * parsed element to the NoteData constructor; the list cases call a constructor directly and
 * expect the same rules. Positions left off the end keep their defaults, while a present value
 * that does not parse fails the whole note.
 */
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "Records/NoteData.h"

namespace {

using rhtest::ReadRecord;

TEST(NoteData, MissingTrailingPositionsKeepDefaults) {
    NoteData n = ReadRecord<NoteData>(R"([1500, "0", 2])");
    EXPECT_EQ(n.Time, 1500);
    EXPECT_EQ(n.Path, "0");
    EXPECT_EQ(n.Type, NoteType::Star);
    EXPECT_EQ(n.Length, 0);
    EXPECT_EQ(n.Offset, "");
    EXPECT_EQ(n.HitInterval, 0);
    EXPECT_EQ(n.MoveSpeed, 0.0f);
    EXPECT_EQ(n.Key, 0);

    // Even the kind may be absent: with no positions at all the note stays Normal. A kind that is
    // present but empty is an error instead.
    NoteData empty = ReadRecord<NoteData>("[]");
    EXPECT_EQ(empty.Time, 0);
    EXPECT_EQ(empty.Type, NoteType::Normal);
}

TEST(NoteData, AllPositionsAsTextOrNumbersAndExtrasIgnored) {
    // The two rows swap number and text forms, so one set of expectations covers both. "extra" and
    // null lie past the eighth position and are ignored, though null in the path position would
    // throw.
    NoteData a = ReadRecord<NoteData>(R"([2500, 3, "4", 120, "-0.5", "7", 1.25, 9, "extra", null])");
    NoteData b = ReadRecord<NoteData>(R"(["2500", "3", 4, "120", "-0.5", 7, "1.25", "9"])");
    for (const NoteData* n : {&a, &b}) {
        EXPECT_EQ(n->Time, 2500);
        EXPECT_EQ(n->Path, "3");
        EXPECT_EQ(n->Type, NoteType::MoreHit);
        EXPECT_EQ(n->Length, 120);
        EXPECT_EQ(n->Offset, "-0.5");
        EXPECT_EQ(n->HitInterval, 7);
        EXPECT_FLOAT_EQ(n->MoveSpeed, 1.25f);
        EXPECT_EQ(n->Key, 9);
    }
}

TEST(NoteData, KindCodesAreTheKindPlusOne) {
    const std::pair<int, NoteType> cases[] = {{1, NoteType::Normal}, {2, NoteType::Star},
                                              {3, NoteType::Slider}, {4, NoteType::MoreHit},
                                              {5, NoteType::Boom},   {6, NoteType::Coin}};
    for (auto [code, type] : cases) {
        // Codes 1 to 6 are the whole range; 0 and 7, just outside it, must throw.
        NoteData n = ReadRecord<NoteData>("[0, \"\", " + std::to_string(code) + "]");
        EXPECT_EQ(n.Type, type) << "code " << code;
    }
}

TEST(NoteData, EmptyOptionalPositionsStayZero) {
    NoteData n = ReadRecord<NoteData>(R"([100, "", 1, "", "", "", "", ""])");
    EXPECT_EQ(n.Length, 0);
    EXPECT_EQ(n.HitInterval, 0);
    EXPECT_EQ(n.MoveSpeed, 0.0f);
    EXPECT_EQ(n.Key, 0);
}

TEST(NoteData, NotesThatDoNotParseFailAsAWhole) {
    const char* bad[] = {
        R"(["abc", "1", 1])",        // time
        R"(["", "1", 1])",           // empty time
        R"([1.5, "1", 1])",          // time is not an integer
        R"([100, "1", "x"])",        // kind code
        R"([100, "1", ""])",         // kind code is not optional
        R"([100, "1", 0])",          // names no kind
        R"([100, "1", 7])",          // names no kind
        R"([100, "1", 1, "long"])",  // length, when given
        R"([100, "1", 1, 0, "", 0, "fast"])",
        R"([100, "1", 1, 0, "", 0, 0, "k"])",
        R"([100, true, 1])",  // neither text nor a number
        R"([100, null, 1])",
        R"([100, [1], 1])",
        R"({"time": 100})",  // not positional
        R"(100)",
    };
    // The exception leaves ReadRecord before it returns, so the caller never gets a half-filled
    // note.
    for (const char* json : bad) EXPECT_THROW(ReadRecord<NoteData>(json), RecordError) << json;
}

TEST(NoteData, ListOfStringsFollowsTheSameRules) {
    NoteData n(std::vector<std::string>{"1500", "0", "2"});
    EXPECT_EQ(n.Time, 1500);
    EXPECT_EQ(n.Type, NoteType::Star);
    EXPECT_THROW(NoteData(std::vector<std::string>{"x"}), RecordError);
    // The empty path is accepted here; it is kind code 9 that throws.
    EXPECT_THROW(NoteData(std::vector<std::string>{"1", "", "9"}), RecordError);
}

TEST(NoteData, EqualsComparesTimeAndKindOnly) {
    // a and b share time 100 and code 2 but differ in path, length and offset, so they are equal.
    // c keeps the time and path of a, and its kind makes it unequal.
    NoteData a(std::vector<std::string>{"100", "1", "2", "5", "0.5"});
    NoteData b(std::vector<std::string>{"100", "3", "2", "9", "-1"});
    NoteData c(std::vector<std::string>{"100", "1", "3"});
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    // A default note has time 0 and kind Normal, which is what "0" and code "1" give.
    EXPECT_TRUE(NoteData().Equals(NoteData(std::vector<std::string>{"0", "2", "1", "4"})));

    NoteData boom(NoteType::Boom);
    EXPECT_EQ(boom.Type, NoteType::Boom);
    EXPECT_EQ(boom.Time, 0);
    boom.SetType(NoteType::Coin);
    EXPECT_EQ(boom.Type, NoteType::Coin);
}

}  // namespace
