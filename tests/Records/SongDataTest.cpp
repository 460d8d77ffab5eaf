/*
 * Checks how a song is built from a record of seventeen positions, how its bests and favourite
 * flag are kept in PlayerPrefs, and how a favourite change is posted on FavoriteBus. Record()
 * makes a valid record text, single positions are replaced to form the other cases, and ReadRecord
 * builds the SongData. Construction also reads the stored values, under keys that begin with the
 * level id, so a test must store them before it reads the record. The favourite sender and the bus
 * listeners are shared between songs, and the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include "Engine/Core/SceneObject.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "RecordTestSupport.h"
#include "Records/SongData.h"
#include "Records/SongDifficulty.h"
#include "Records/SongUnlockType.h"
#include "Support/TestSupport.h"

namespace {

using Engine::PlayerPrefs;
using rhtest::ReadRecord;

// A full record; `fields` replaces positions by index.
std::string Record(std::map<int, std::string> fields = {}) {
    // Entries are raw JSON, so text carries its own quotes: "\"5\"" would be text and "5" a
    // number. Replacement values must follow the same form.
    std::vector<std::string> v = {"2017",   "\"Lights\"", "\"The Band\"", "\"normal\"", "\"coin\"", "\"300\"",
                                  "\"\"",   "100",        "\"img.png\"",  "\"Zigzag\"", "128.5",    "1200",
                                  "185000", "\"a;b\"",    "\"1\"",        "\"0\"",      "\"1.5\""};
    // The index is not checked, so keys must stay within 0 to 16.
    for (auto& [i, s] : fields) v[i] = s;
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
    return out + "]";
}

class SongDataTest : public Test::EngineTest {
protected:
    // The sender and listeners hold component pointers and references to locals of a finished test
    // body, so they are dropped before the engine is torn down and cannot be called from a later
    // test.
    void TearDown() override {
        SongData::SetFavoriteSender(nullptr);
        FavoriteBus::SetListeners({});
        PlayerPrefs::Close();
        EngineTest::TearDown();
    }
};

TEST_F(SongDataTest, ReadsEveryPosition) {
    SongData s = ReadRecord<SongData>(Record());
    EXPECT_EQ(s.LevelID, 2017);
    // The song id has no position of its own; it is derived from the level id, here 2017 to 17.
    EXPECT_EQ(s.SongID, 17);
    EXPECT_EQ(s.SongName, "Lights");
    EXPECT_EQ(s.Artist, "The Band");
    EXPECT_EQ(s.Difficulty, SongDifficulty::Normal);
    EXPECT_EQ(s.UnlockType, SongUnlockType::Coin);
    EXPECT_EQ(s.UnlockNum, 300);
    EXPECT_EQ(s.SongUrl, "");
    EXPECT_EQ(s.HP, 100);
    EXPECT_EQ(s.ImgUrl, "img.png");
    EXPECT_EQ(s.RandomPath, "Zigzag");
    EXPECT_FLOAT_EQ(s.SongBPM, 128.5f);
    EXPECT_EQ(s.StartTime, 1200);
    EXPECT_EQ(s.EndTime, 185000);
    EXPECT_EQ(s.DifficultyType, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(s.IsHotSong);
    EXPECT_FALSE(s.IsNewSong);
    EXPECT_FLOAT_EQ(s.Speed, 1.5f);
    EXPECT_FALSE(s.isDailySong);
    EXPECT_FALSE(s.isAd);
    EXPECT_EQ(s.listIndex, 0);
}

TEST_F(SongDataTest, EmptyOptionalPositionsKeepDefaults) {
    SongData s =
        ReadRecord<SongData>(Record({{5, "\"\""}, {13, "\"\""}, {14, "\"\""}, {15, "\"\""}, {16, "\"\""}}));
    EXPECT_EQ(s.UnlockNum, 0);
    EXPECT_FALSE(s.IsHotSong);
    EXPECT_FALSE(s.IsNewSong);
    EXPECT_FLOAT_EQ(s.Speed, 1.0f);
    // Empty text gives a list with one empty entry, not an empty list, just as RecordTexts::Split
    // does.
    EXPECT_EQ(s.DifficultyType, (std::vector<std::string>{""}));
}

TEST_F(SongDataTest, HotAndNewFlagsAreTrueOnlyForOne) {
    // The flag compares the text exactly. The number 1 passes because its text is "1", while " 1"
    // fails even though integer positions elsewhere allow outer spaces.
    const std::pair<const char*, bool> cases[] = {{"\"1\"", true},  {"1", true},         {"\"0\"", false},
                                                  {"\"2\"", false}, {"\"true\"", false}, {"\" 1\"", false}};
    for (auto [text, want] : cases) {
        SongData s = ReadRecord<SongData>(Record({{14, text}, {15, text}}));
        EXPECT_EQ(s.IsHotSong, want) << text;
        EXPECT_EQ(s.IsNewSong, want) << text;
    }
}

TEST_F(SongDataTest, VideoUnlockBecomesStarWithNoAmount) {
    // The record gives an amount of 5, which must be dropped along with the video type.
    SongData s = ReadRecord<SongData>(Record({{4, "\"video\""}, {5, "5"}}));
    EXPECT_EQ(s.UnlockType, SongUnlockType::Star);
    EXPECT_EQ(s.UnlockNum, 0);
}

TEST_F(SongDataTest, RecordsThatDoNotParseFailAsAWhole) {
    // Each row spoils one position of a valid record. Positions 5 and 16 may be empty, as shown
    // above, but text that is no number still fails there.
    const std::map<int, std::string> bad[] = {
        {{0, "\"x\""}}, {{0, "\"\""}},   {{0, "20.5"}},  {{7, "\"\""}},   {{10, "\"fast\""}}, {{10, "\"\""}},
        {{11, "\"\""}}, {{12, "\"?\""}}, {{5, "\"x\""}}, {{16, "\"x\""}}, {{3, "null"}},      {{8, "{}"}},
    };
    for (const auto& fields : bad)
        EXPECT_THROW(ReadRecord<SongData>(Record(fields)), RecordError) << Record(fields);

    std::string sixteen = Record();
    // Cuts at the last comma, which removes the seventeenth value and leaves sixteen. This works
    // because that value, "1.5", contains no comma itself.
    sixteen = sixteen.substr(0, sixteen.rfind(',')) + "]";
    EXPECT_THROW(ReadRecord<SongData>(sixteen), RecordError);
}

TEST_F(SongDataTest, StoredBestsAndFavouriteAreReadBack) {
    PlayerPrefs::SetInt("2017LevelScore", 98765);
    PlayerPrefs::SetInt("2017LevelStar", 3);
    PlayerPrefs::SetInt("2017LevelCrown", 2);
    PlayerPrefs::SetInt("2017IsFavorite", 2);  // only exactly 1 counts
    // Must not affect level 2017, whose star stays 3: the key uses the full level id.
    PlayerPrefs::SetInt("3017LevelStar", 1);   // another level
    SongData s = ReadRecord<SongData>(Record());
    EXPECT_EQ(s.LevelScore, 98765);
    EXPECT_EQ(s.LevelStar, 3);
    EXPECT_EQ(s.LevelCrown, 2);
    EXPECT_FALSE(s.IsFavorite);

    PlayerPrefs::SetInt("2017IsFavorite", 1);
    EXPECT_TRUE(ReadRecord<SongData>(Record()).IsFavorite);
}

TEST_F(SongDataTest, SettersStoreUnderTheLevelKeys) {
    SongData s = ReadRecord<SongData>(Record());
    int posts = 0;
    auto* owner = Engine::SceneObject::Create("catalogue")->AddComponent<Engine::Component>();
    // Counts favourite posts to show that storing a score, star or crown sends none.
    FavoriteBus::AddListener(DataEvent::Favorite, owner,
                             [&](Engine::Component*, SongData* const&, const bool&) { ++posts; });
    s.SetLevelScore(500);
    s.SetLevelStar(2);
    s.SetLevelCrown(1);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("2017LevelScore"), 500);
    EXPECT_EQ(PlayerPrefs::GetInt("2017LevelStar"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("2017LevelCrown"), 1);
    EXPECT_EQ(s.LevelScore, 500);
    // No comparison with the old value: a lower score is stored as given.
    s.SetLevelScore(10);
    EXPECT_EQ(PlayerPrefs::GetInt("2017LevelScore"), 10);
}

TEST_F(SongDataTest, SetFavoriteStoresThenPostsOnceWithTheRecord) {
    SongData s = ReadRecord<SongData>(Record());
    auto* catalogue = Engine::SceneObject::Create("DataManager")->AddComponent<Engine::Component>();
    // The sender is obtained through a function, and the component it returns is what listeners
    // receive as their first argument.
    SongData::SetFavoriteSender([catalogue] { return catalogue; });
    struct Post {
        Engine::Component* sender;
        SongData* song;
        bool flag;
        int storedAtPost;
    };
    std::vector<Post> posts;
    FavoriteBus::AddListener(
        DataEvent::Favorite, catalogue,
        [&](Engine::Component* sender, SongData* const& song, const bool& flag) {
            // The stored value is read inside the listener, as a check after SetFavorite returns
            // could not show which came first. The fallback of -1 tells a missing key from a
            // stored 0.
            posts.push_back({sender, song, flag, PlayerPrefs::GetInt("2017IsFavorite", -1)});
        });
    s.SetFavorite(true);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].sender, catalogue);
    // Listeners get the address of the caller's own record, not a copy, so a kept pointer is valid
    // only while that record lives.
    EXPECT_EQ(posts[0].song, &s);
    EXPECT_TRUE(posts[0].flag);
    EXPECT_EQ(posts[0].storedAtPost, 1) << "stored before the post";
    EXPECT_TRUE(s.IsFavorite);

    s.SetFavorite(false);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_FALSE(posts[1].flag);
    // Clearing the favourite writes 0 and does not delete the key, or the fallback of -1 would
    // come back.
    EXPECT_EQ(PlayerPrefs::GetInt("2017IsFavorite", -1), 0);
    EXPECT_FALSE(s.IsFavorite);
}

TEST(SongDataDefaults, ParameterlessConstructor) {
    SongData s;
    EXPECT_EQ(s.LevelID, 0);
    EXPECT_EQ(s.SongName, "");
    // The default speed is 1, not 0, and matches what an empty speed position gives.
    EXPECT_FLOAT_EQ(s.Speed, 1.0f);
    EXPECT_FALSE(s.IsFavorite);
}

}  // namespace
