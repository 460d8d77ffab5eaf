/*
 * Checks the song of the day: how it moves on with the calendar, which rewards its stars unlock,
 * and that managers can be created in the middle of a template build. The tests control the date
 * through a replaced clock and start from an encrypted daily list in the packaged folder. Calling
 * GetTodaySong is what notices a new day, moves to the next song and clears the collected rewards.
 */
#include <gtest/gtest.h>

#include "Catalogue/ChallengeManager.h"
#include "Catalogue/DataManager.h"
#include "CatalogueFixture.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/SongData.h"

using Engine::DateTime;

namespace {

class ChallengeManagerTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        now_ = DateTime::Local(2024, 12, 30, 9, 0, 0);
        // The clock reads the field at each call, so a test moves time by assigning now_. It
        // captures the fixture and is therefore removed in TearDown.
        DateTime::SetClock([this] { return now_; });
        WritePackaged(
            "GameData/DailySongList.txt",
            Encrypted(
                List({{1101, "Daily A"}, {2101, "Daily A", "hard"}, {1102, "Daily B"}, {1103, "Daily C"}})));
    }
    void TearDown() override {
        DateTime::SetClock(nullptr);
        CatalogueFixture::TearDown();
    }
    DateTime now_;
};

TEST_F(ChallengeManagerTest, OneSongPerDayInFileOrderWrappingAfterTheLast) {
    auto* cm = ChallengeManager::Instance();
    ASSERT_EQ(cm->SongDataList.size(), 4u);
    EXPECT_TRUE(cm->SongDataList[0]->isDailySong);
    // Minus one until the first song has been picked.
    EXPECT_EQ(cm->GetTodaySongIdx(), -1);
    EXPECT_EQ(cm->GetTodaySong()->LevelID, 1101) << "first call ever counts as a new day";
    EXPECT_EQ(cm->GetTodaySongIdx(), 0);
    now_ = DateTime::Local(2024, 12, 30, 23, 59, 0);
    EXPECT_EQ(cm->GetTodaySong()->LevelID, 1101) << "same day, same song";
    // Two minutes after the previous check, yet a new day: the calendar date counts, not 24 hours
    // gone by.
    now_ = DateTime::Local(2024, 12, 31, 0, 1, 0);
    EXPECT_EQ(cm->GetTodaySong()->LevelID, 1102);
    now_ = DateTime::Local(2025, 1, 1, 8, 0, 0);
    EXPECT_EQ(cm->GetTodaySong()->LevelID, 1103) << "31 December to 1 January is a new day";
    now_ = DateTime::Local(2025, 1, 2, 8, 0, 0);
    EXPECT_EQ(cm->GetTodaySong()->LevelID, 1101) << "after the last song the list starts over";
    EXPECT_EQ(cm->GetTodaySongIdx(), 0);
}

TEST_F(ChallengeManagerTest, NewDayResetsAchievementsAndRewardRules) {
    auto* cm = ChallengeManager::Instance();
    SongData* today = cm->GetTodaySong();
    ASSERT_NE(today, nullptr);
    EXPECT_FALSE(cm->HaveGetReward()) << "no stars yet";
    // The first reward opens at 3 stars and the second at 6. HaveGetReward is true while an opened
    // reward is uncollected, so 5 stars with the first one taken gives false.
    today->SetLevelStar(3);
    EXPECT_TRUE(cm->HaveGetReward());
    cm->SaveAcieveHaveGet(0, 1);
    today->SetLevelStar(5);
    EXPECT_FALSE(cm->HaveGetReward());
    today->SetLevelStar(6);
    EXPECT_TRUE(cm->HaveGetReward());
    cm->SaveAcieveHaveGet(1, 1);
    EXPECT_FALSE(cm->HaveGetReward());
    now_ = now_.AddDays(1);
    // Moving the clock resets nothing by itself; this call sees the new day and clears both
    // collected marks.
    cm->GetTodaySong();
    EXPECT_FALSE(cm->AcieveHaveGet(0));
    EXPECT_FALSE(cm->AcieveHaveGet(1));
}

TEST_F(ChallengeManagerTest, UnreadableStoredTimeCountsAsNewDay) {
    auto* cm = ChallengeManager::Instance();
    cm->GetTodaySong();
    EXPECT_FALSE(cm->CanUpdateDailySong());
    // This names the very moment the clock shows, so only its unreadable form can make the answer
    // true.
    Engine::PlayerPrefs::SetString("DailySongTime", "30.12.2024 09:00:00");
    EXPECT_TRUE(cm->CanUpdateDailySong());
}

}  // namespace

namespace {

// Asks for the managers while its template is being built, as a screen's Awake would.
struct AsksWhileBuilt : Engine::Component {
    void Awake() override {}
};

TEST_F(ChallengeManagerTest, ManagersAskedForWhileATemplateIsBuiltAreThereAndLoaded) {
    WritePackaged("GameData/SongList_v2.txt", Encrypted(List({{1001, "One"}, {1002, "Two"}})));
    ChallengeManager* daily = nullptr;
    DataManager* catalogue = nullptr;
    Engine::Resources::RegisterTemplate("Test/AsksForManagers", [&](Engine::Transform* parent) {
        Engine::SceneObject* root = Engine::SceneObject::Create("Asker", parent);
        root->AddComponent<AsksWhileBuilt>();
        daily = ChallengeManager::Instance();
        catalogue = DataManager::Instance();
        // Asked again within the same build: the same managers.
        EXPECT_EQ(ChallengeManager::Instance(), daily);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // lambda that returns an object.
        EXPECT_EQ(DataManager::Instance(), catalogue);
        return root;
    });
    ASSERT_NE(Engine::Resources::Instantiate("Test/AsksForManagers"), nullptr);
    ASSERT_NE(daily, nullptr);
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(daily->SongDataList.size(), 4u) << "loaded at once, not after the build";
    EXPECT_EQ(catalogue->SongDataList.size(), 2u);
    // The managers must not belong to the scene the template is built in, or they would go away
    // with it.
    EXPECT_TRUE(daily->gameObject()->scene()->persistent());
    EXPECT_TRUE(catalogue->gameObject()->scene()->persistent());
    EXPECT_EQ(ChallengeManager::Instance(), daily);
}

}  // namespace
