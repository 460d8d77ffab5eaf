/*
 * Checks the saved profile as text: how it is written as JSON, packed, and read back under strict
 * rules. The JSON tests compare exact strings, so member order and spacing are part of what is
 * fixed here. Reading is lenient about members that are unknown or absent, but refuses the whole
 * snapshot when a known member has a wrong type or range. Most refusals are checked by their error
 * text, so that an input cannot pass by failing for another reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "BrindleTools/ZipUtils.h"
#include "Records/SaveData.h"

namespace {
// One level has every figure set and the other is nearly all defaults, so both kinds pass through
// each conversion. The accented name shows that text outside ASCII is written as it is, without
// escapes.
SaveData Sample() {
    SaveData d;
    d.version = 7;
    d.person.name = "Mía";
    d.person.coin = 1250;
    d.person.star = 33;
    d.themeList = {2, 5};
    d.songList = {{1001, 3, 98000, true, true}, {1002, 0, 0, true, false}};
    return d;
}
}  // namespace

TEST(SaveDataTest, WritesCompactJsonWithMembersInOrder) {
    EXPECT_EQ(Sample().ToJson(),
              R"({"isUpdate":false,"version":7,"person":{"name":"Mía","avatar":"","userId":"","openId":"",)"
              R"("coin":1250,"star":33},"themeList":[2,5],"songList":[{"id":1001,"star":3,"score":98000,)"
              R"("unlock":true,"fav":true},{"id":1002,"star":0,"score":0,"unlock":true,"fav":false}]})");
    EXPECT_TRUE(SongSaveData{}.unlock) << "entries are made unlocked";
}

TEST(SaveDataTest, PackedRoundTripGivesBackEveryMember) {
    SaveData d = Sample();
    std::string packed = d.ToPacked();
    auto back = SaveData::FromPacked(packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    // Unpacking without parsing gives exactly the JSON text, so packing adds nothing to it.
    EXPECT_EQ(SaveData::Unpack(packed), d.ToJson());
}

TEST(SaveDataTest, ReadingIgnoresUnknownMembersAndKeepsDefaultsOfMissingOnes) {
    // The unknown members sit at the top and inside "person", and one holds nested arrays with a
    // null, so skipping has to work at any of these places. The level has no "unlock" and still
    // comes out unlocked, because that is the default.
    auto d = SaveData::FromJson(
        R"({"version":4,"extra":{"deep":[1,[2,{"x":null}]]},"person":{"coin":9,"vip":true},)"
        R"("songList":[{"id":1003,"score":5}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->version, 4);
    EXPECT_FALSE(d->isUpdate);
    EXPECT_EQ(d->person.coin, 9);
    EXPECT_EQ(d->person.star, 0);
    EXPECT_TRUE(d->themeList.empty());
    ASSERT_EQ(d->songList.size(), 1u);
    EXPECT_EQ(d->songList[0], (SongSaveData{1003, 0, 5, true, false}));
    EXPECT_TRUE(SaveData::FromJson("{}"));
}

TEST(SaveDataTest, ASnapshotThatBreaksTheRulesIsUnreadable) {
    struct Case {
        const char* json;
        // Null where only the refusal matters and the wording is not compared.
        const char* error;
    } cases[] = {
        {"", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"version":"5"})", "\"version\" is not a whole number"},
        {R"({"version":5.5})", "\"version\" is not a whole number"},
        {R"({"version":-1})", "\"version\" out of range"},
        {R"({"version":1000000001})", "\"version\" out of range"},
        {R"({"version":99999999999})", "\"version\" out of range"},
        {R"({"isUpdate":0})", "\"isUpdate\" is not true or false"},
        {R"({"person":[]})", "\"person\" is not an object"},
        {R"({"person":{"coin":-3}})", "\"coin\" is negative"},
        {R"({"person":{"name":7}})", "\"name\" is not text"},
        {R"({"themeList":[2,"3"]})", "\"themeList\" is not a whole number"},
        {R"({"themeList":[1001]})", "a theme outside 2..6 in \"themeList\""},
        {R"({"songList":{}})", "\"songList\" is not an array"},
        {R"({"songList":[5]})", "\"songList\" is not an object"},
        {R"({"songList":[{"star":7}]})", "a level's \"star\" is outside 0..6"},
        {R"({"songList":[{"score":-1}]})", "\"score\" is negative"},
        {R"({"songList":[{"fav":null}]})", "\"fav\" is not true or false"},
        {"{\"person\":{\"name\":\"\xff\"}}", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SaveData::FromJson(c.json, &error)) << c.json;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.json;
        }
    }
    // The brackets balance, so this is well-formed JSON, and "x" is a member that would otherwise
    // be ignored. Depth is therefore limited even in parts whose content is not used.
    std::string deep = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + "}";
    std::string error;
    EXPECT_FALSE(SaveData::FromJson(deep, &error));
    EXPECT_EQ(error, "nested too deeply");
}

TEST(SaveDataTest, SizeLimitsHoldBeforeAnyWork) {
    std::string error;
    // The letter A belongs to the Base64 alphabet, so the size is what this text is refused for,
    // as the error confirms.
    EXPECT_FALSE(SaveData::FromPacked(std::string(SaveData::kMaxPackedBytes + 4, 'A'), &error));
    EXPECT_EQ(error, "packed snapshot larger than allowed");
    // Valid JSON just over the unpacked limit: packs small, refused while inflating.
    std::string big = "{\"pad\":\"" + std::string(SaveData::kMaxJsonBytes, 'x') + "\"}";
    EXPECT_FALSE(SaveData::FromPacked(BrindleTools::ZipUtils::CompressString(big), &error));
    EXPECT_EQ(error, "unpacked text larger than allowed");
    std::string many = "{\"songList\":[";
    // Runs to kMaxSongs inclusive, which makes one level too many: a limit of 2 would give
    // {},{},{}. Empty objects are valid levels because each member has a default, so the count is
    // the one broken rule.
    for (size_t i = 0; i <= SaveData::kMaxSongs; ++i) many += i ? ",{}" : "{}";
    many += "]}";
    EXPECT_FALSE(SaveData::FromJson(many, &error));
    EXPECT_EQ(error, "\"songList\" has too many levels");
}
