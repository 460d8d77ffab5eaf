/*
 * Checks how the song catalogue is loaded and which lists it hands out. A list is looked for among
 * the downloads first and then in the package, the player's own songs are added after it, and the
 * per-tab lists are built on first request and kept up to date from then on. Loading happens when
 * the manager is created, so a test writes its files before the first Instance call and destroys
 * the manager when it wants a fresh load.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Catalogue/ChallengeManager.h"
#include "Catalogue/DataManager.h"
#include "CatalogueFixture.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/SongData.h"

namespace {

class DataManagerTest : public CatalogueFixture {
protected:
    // Deliberately not in id order, so file order and sorted order can be told apart. Four levels
    // are normal and two are hard; a song's levels share the last digits, so 1004 and 2004 are
    // both song 4.
    std::vector<Song> songs = {{1004, "Four", "normal", true},         {2004, "Four", "hard"},
                               {1007, "Seven", "normal", false, true}, {1003, "Three"},
                               {2003, "Three", "hard", true},          {1005, "Five"}};
    void Package() { WritePackaged("GameData/SongList_v2.txt", Encrypted(List(songs))); }
    // Song ids in list order. Two levels of one song give the same number, so use Levels where the
    // difficulty matters.
    static std::vector<int> Ids(const std::vector<SongData*>& l) {
        std::vector<int> out;
        for (auto* s : l) out.push_back(s->SongID);
        return out;
    }
    static std::vector<int> Levels(const std::vector<SongData*>& l) {
        std::vector<int> out;
        for (auto* s : l) out.push_back(s->LevelID);
        return out;
    }
};

TEST_F(DataManagerTest, PackagedCatalogueInFileOrderAndListsByFlag) {
    Package();
    auto* dm = DataManager::Instance();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->gameObject()->name(), "DataManager");
    // Both difficulties count here; the list for the song tab below holds only the four normal
    // levels.
    ASSERT_EQ(dm->SongDataList.size(), 6u);
    EXPECT_EQ(dm->SongDataList[0]->LevelID, 1004);
    EXPECT_EQ(dm->PathDataList.size(), 2u);

    EXPECT_EQ(Levels(dm->GetAllSongList("normal")), (std::vector<int>{1004, 1007, 1003, 1005}));
    EXPECT_EQ(Levels(dm->GetAllSongList("hard")), (std::vector<int>{1004, 1007, 1003, 1005}))
        << "built once; the argument is not looked at again";
    // The index is the position in the list of normal levels, not the one in the file: 1003 is the
    // fourth record but has index 2.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dm->GetAllSongList("normal")[i]->listIndex, i);
    EXPECT_EQ(dm->GetLevelDataByLevelID(2004)->listIndex, 0) << "other difficulties keep 0";

    // The hot and new lists go by flag alone, so the hard level 2003 is among them.
    EXPECT_EQ(Levels(dm->GetHotSongList()), (std::vector<int>{1004, 2003}));
    EXPECT_EQ(Levels(dm->GetNewSongList()), (std::vector<int>{1007}));
    EXPECT_EQ(Levels(dm->GetLevelListBySongID(4)), (std::vector<int>{1004, 2004}));
    EXPECT_TRUE(dm->GetLevelListBySongID(99).empty());
    EXPECT_EQ(dm->GetLevelDataByLevelID(4242), nullptr);
    ASSERT_TRUE(dm->GetPathListByTitle("Zig").has_value());
    EXPECT_EQ(dm->GetPathListByTitle("Zig")->CountWeight[0], 2);
    // Path titles are matched with case.
    EXPECT_FALSE(dm->GetPathListByTitle("zig").has_value());

    // The same objects in every list.
    EXPECT_EQ(dm->GetHotSongList()[0], dm->GetAllSongList("normal")[0]);
}

TEST_F(DataManagerTest, InstanceSurvivesSceneSwitchesAndRecreatesAfterDestroy) {
    Package();
    Engine::SceneManager::RegisterScene("Empty", [](Engine::Scene&) {});
    auto* dm = DataManager::Instance();
    // An ordinary scene load destroys what the old scene holds, so the same pointer afterwards
    // shows that the manager lives outside it.
    Engine::SceneManager::LoadScene("Empty");
    Step();
    EXPECT_EQ(DataManager::Instance(), dm);
    Engine::Destroy(dm->gameObject());
    Step();
    // Only checked for not being null: a new manager may be given the address of the old one, so
    // comparing pointers would prove nothing.
    EXPECT_NE(DataManager::Instance(), nullptr);
}

TEST_F(DataManagerTest, DownloadedListWinsAndDamagedOneFallsBackAtOnce) {
    Package();
    WriteDownloaded("GameData/SongList_v2.json", Encrypted(List({{1010, "Ten"}})));
    auto* dm = DataManager::Instance();
    // The downloaded list replaces the packaged one and is not merged with it: one song, not
    // seven.
    ASSERT_EQ(dm->SongDataList.size(), 1u);
    EXPECT_EQ(dm->SongDataList[0]->SongName, "Ten");
    // Destroyed at once and not at the end of the frame, so that the next Instance call builds a
    // new manager and loads again.
    Engine::DestroyImmediate(dm->gameObject());

    // Third record damaged: the loader deletes the file; the catalogue takes the packaged list.
    std::string bad = "[" + Record({1010, "Ten"}) + "," + Record({1011, "Eleven"}) + ",[\"x\"]]";
    std::string path = WriteDownloaded("GameData/SongList_v2.json", Encrypted(bad));
    rhtest::LogCapture cap;
    dm = DataManager::Instance();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Six and not eight: the two good records ahead of the damaged one are dropped too, so a
    // half-read download never mixes with the packaged list.
    ASSERT_EQ(dm->SongDataList.size(), 6u);
    EXPECT_EQ(dm->SongDataList[0]->LevelID, 1004);
}

TEST_F(DataManagerTest, FavouritesBeforeAndAfterTheListIsBuilt) {
    Package();
    // Stored before the catalogue loads, as it would be by an earlier session.
    Engine::PlayerPrefs::SetInt("1004IsFavorite", 1);
    auto* dm = DataManager::Instance();
    // Marked before the tab was ever opened: the first build finds it by its flag.
    dm->GetLevelDataByLevelID(1005)->SetFavorite(true);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{4, 5}));
    // The list exists by now, so clearing the flag has to take the song out of it and not just
    // change the record.
    dm->GetLevelDataByLevelID(1005)->SetFavorite(false);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{4}));

    // After the build, changes are inserted in song-id order: 7, 3, 5 around 4 gives 3, 4, 5, 7.
    dm->GetLevelDataByLevelID(1007)->SetFavorite(true);
    dm->GetLevelDataByLevelID(1003)->SetFavorite(true);
    dm->GetLevelDataByLevelID(1005)->SetFavorite(true);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{3, 4, 5, 7}));
    // Removes from the front, the middle and the end of the list in turn, down to the last entry.
    for (int id : {1003, 1004, 1005, 1007}) dm->GetLevelDataByLevelID(id)->SetFavorite(false);
    EXPECT_TRUE(dm->GetFavoriteSongList().empty()) << "clearing the last favourite empties the list";
}

TEST_F(DataManagerTest, AFavouriteSetAgainStaysOnceAndDailySongsStayOut) {
    Package();
    // The daily list repeats level 1004 on purpose: it becomes a second record with the same id,
    // which must not be mistaken for the catalogue's own.
    WritePackaged("GameData/DailySongList.txt", Encrypted(List({{1004, "Four"}, {1101, "Daily"}})));
    auto* dm = DataManager::Instance();
    SongData* four = dm->GetLevelDataByLevelID(1004);
    four->SetFavorite(true);
    ASSERT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{4}));
    // The save file's merge sets the flag on every level it holds, favourites included.
    for (int i = 0; i < 3; ++i) four->SetFavorite(true);
    // Set twice before the next read, so inserting has to check for duplicates even when the list
    // was not looked at in between.
    dm->GetLevelDataByLevelID(1003)->SetFavorite(true);
    dm->GetLevelDataByLevelID(1003)->SetFavorite(true);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{3, 4}));
    four->SetFavorite(false);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{3})) << "one clear removes it";

    // The daily catalogue's records (the same song or another) never join this list.
    auto* daily = ChallengeManager::Instance();
    ASSERT_EQ(daily->SongDataList.size(), 2u);
    // Includes the daily record of 1004, whose catalogue twin was cleared above; song 4 must not
    // come back through it.
    for (auto& record : daily->SongDataList) record->SetFavorite(true);
    EXPECT_EQ(Ids(dm->GetFavoriteSongList()), (std::vector<int>{3}));
    for (SongData* s : dm->GetFavoriteSongList()) EXPECT_FALSE(s->isDailySong);
}

TEST_F(DataManagerTest, ADownloadedListWithNothingToPlayGivesWayToThePackagedOne) {
    Package();
    struct Case {
        const char* what;
        // Both lists decrypt and parse without error, so only the rule about normal levels can
        // reject them.
        std::string list;
    } cases[] = {
        {"empty", "[]"},
        {"no normal level", List({{2010, "Ten", "hard"}, {2011, "Eleven", "hard"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteDownloaded("GameData/SongList_v2.json", Encrypted(c.list));
        rhtest::LogCapture cap;
        auto* dm = DataManager::Instance();
        ASSERT_EQ(dm->SongDataList.size(), 6u);
        EXPECT_EQ(dm->SongDataList[0]->LevelID, 1004);
        // What the rule is for: there is a song to play from the first index on.
        EXPECT_NE(PlayerLocalData::GetNextPlaySongDataMain(0), nullptr);
        // Gone like a damaged one, so the next launch fetches a fresh copy.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(cap.Contains("has no normal level"));
        // Makes the next case load again, with its own downloaded file.
        Engine::DestroyImmediate(dm->gameObject());
    }
    // The same rule keeps the daily catalogue playable.
    WritePackaged("GameData/DailySongList.txt", Encrypted(List({{1101, "Daily"}})));
    WriteDownloaded("GameData/DailySongList.json", Encrypted("[]"));
    ASSERT_EQ(ChallengeManager::Instance()->SongDataList.size(), 1u);
    // The packaged song is the only one, so an accepted empty download would leave no song for
    // today.
    EXPECT_NE(ChallengeManager::Instance()->GetTodaySong(), nullptr);
}

TEST_F(DataManagerTest, NextSongWrapsAndEmptyCatalogueGivesNone) {
    Package();
    // Index 3 is the last of the four normal levels, 1004, 1007, 1003 and 1005; index 4 wraps
    // round to 0.
    auto* last = PlayerLocalData::GetNextPlaySongDataMain(3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->LevelID, 1005);
    EXPECT_EQ(PlayerLocalData::GetNextPlaySongDataMain(4)->LevelID, 1004)
        << "past the end wraps to the first";
    // The packaged list is overwritten next, and the manager would otherwise go on serving the
    // songs it already holds.
    Engine::DestroyImmediate(DataManager::Instance()->gameObject());

    WritePackaged("GameData/SongList_v2.txt", Encrypted("[]"));
    rhtest::LogCapture cap;
    // With no songs there is nothing to wrap round to, so callers must be ready for null.
    EXPECT_EQ(PlayerLocalData::GetNextPlaySongDataMain(0), nullptr);
}

}  // namespace

// The player's own songs are read from their list in the data folder at every catalogue load,
// after the catalogue's; what does not read, or would stand on a catalogue song, stays out
// without taking the catalogue with it.
TEST_F(DataManagerTest, OwnSongsJoinTheCatalogueAtLoadAndABadListIsSkipped) {
    Package();
    // Ids from 100000 up lie outside the range the catalogue uses.
    const std::string own = List({{100000, "Rain Walk"}, {100003, "Night Bus", "normal", false, true}});
    struct Case {
        const char* what;
        std::string list;
        std::vector<int> expected;  // level ids of the own songs, in list order
    };
    // In the last case one record of five stays: 1009 is a catalogue id, "four" equals "Four" when
    // case is ignored, "../escape" cannot be a file name, and the second "Rain Walk" repeats the
    // first.
    const Case cases[] = {
        {"a whole list", own, {100000, 100003}},
        {"a list cut short", own.substr(0, own.size() / 2), {}},
        {"not JSON at all", "this is not a list", {}},
        {"a record of too few values", R"([[100001,"Short"]])", {}},
        {"a catalogue id, a catalogue name, an unsafe name and a repeat",
         List({{1009, "Borrowed"},
               {100004, "four"},
               {100005, "../escape"},
               {100006, "Rain Walk"},
               {100007, "Rain Walk"}}),
         {100006}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written as plain JSON, unlike the catalogue lists, which are encrypted.
        const std::string path = WriteDownloaded("GameData/MySongs.json", c.list);
        // A restart of the game: the catalogue loads again.
        Engine::DestroyImmediate(DataManager::Instance()->gameObject());
        auto* dm = DataManager::Instance();
        ASSERT_NE(dm, nullptr);
        EXPECT_EQ(Levels(dm->GetMySongList()), c.expected);
        // Six catalogue records plus the accepted own songs, whatever was wrong with the player's
        // list.
        EXPECT_EQ(dm->SongDataList.size(), songs.size() + c.expected.size()) << "the catalogue is whole";
        for (SongData* s : dm->GetMySongList()) {
            // A catalogue level is reduced to its song number, 1004 to 4; an own song keeps its
            // whole id and so cannot meet one of those.
            EXPECT_EQ(s->SongID, s->LevelID) << "a song id no catalogue song has";
            EXPECT_TRUE(DataManager::IsMySong(*s));
        }
        if (!c.expected.empty()) {
            const auto& all = dm->GetAllSongList("normal");
            EXPECT_EQ(all.back()->LevelID, c.expected.back()) << "own songs come after the catalogue's";
        }
        EXPECT_TRUE(std::filesystem::exists(path)) << "the player's list is never deleted";
    }
}

// A song made while the menus are up joins the lists already built, and one whose name is taken
// does not.
TEST_F(DataManagerTest, AFreshOwnSongJoinsTheBuiltListsAtOnce) {
    Package();
    auto* dm = DataManager::Instance();
    // Asking for the lists also builds them, so the checks below show that AddMySong updates
    // existing lists and does not rely on a later build.
    const size_t all = dm->GetAllSongList("normal").size();
    const size_t fresh = dm->GetNewSongList().size();
    // Leaves SongID unset, because AddMySong fills it in.
    auto make = [](int levelId, const std::string& name) {
        auto s = std::make_unique<SongData>();
        s->LevelID = levelId;
        s->SongName = name;
        s->Difficulty = "normal";
        s->IsNewSong = true;
        return s;
    };
    SongData* added = dm->AddMySong(make(100000, "Kitchen Radio"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->SongID, 100000);
    EXPECT_EQ(dm->GetAllSongList("normal").size(), all + 1);
    // The index is zero-based: with four songs before, the new one stands at 4, the old size.
    EXPECT_EQ(dm->GetAllSongList("normal").back()->listIndex, static_cast<int>(all));
    EXPECT_EQ(dm->GetNewSongList().size(), fresh + 1);
    EXPECT_EQ(dm->GetMySongList(), std::vector<SongData*>{added});
    EXPECT_EQ(dm->GetLevelListBySongID(100000), std::vector<SongData*>{added});
    // Names are compared without case, against the player's songs here and against the catalogue's
    // in the next line. Null means refused, and the song passed in joins no list.
    EXPECT_EQ(dm->AddMySong(make(100001, "KITCHEN radio")), nullptr);
    EXPECT_EQ(dm->AddMySong(make(100002, "Five")), nullptr);
    EXPECT_EQ(dm->GetMySongList().size(), 1u);
}
