/*
 * Checks the player's saved settings and progress from both sides: through the PlayerLocalData
 * calls and through the raw PlayerPrefs keys beneath them. The fixture replaces the engine clock
 * with a field, so tests of daily rewards and rating prompts move time by assigning to it. Tests
 * that depend on starting values call InitData first; the others work on an empty store. The last
 * test covers the observable values that report changes to subscribers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/PrefKeys.h"
#include "Records/ProfileDate.h"
#include "Support/TestSupport.h"

using Engine::DateTime;
using Engine::PlayerPrefs;

namespace {

class PlayerLocalDataTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        now_ = DateTime::Local(2024, 3, 15, 12, 0, 0);
        // The clock reads now_ on each call, so a later assignment to now_ takes effect without
        // setting the clock again.
        DateTime::SetClock([this] { return now_; });
    }
    void TearDown() override {
        // The clock function holds a pointer to this fixture and must be gone before the fixture
        // is destroyed.
        DateTime::SetClock(nullptr);
        EngineTest::TearDown();
    }
    DateTime now_;
};

TEST_F(PlayerLocalDataTest, FirstLaunchWritesStartingValues) {
    ASSERT_TRUE(PlayerLocalData::IsFirstEnterGame());
    PlayerLocalData::InitData();
    EXPECT_FALSE(PlayerLocalData::IsFirstEnterGame());
    // The stored flag is 1 once the first launch is done, the reverse of what IsFirstEnterGame
    // returns.
    EXPECT_EQ(PlayerPrefs::GetInt("firstEnterGame"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerThemeUnlock0"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerThemeUnlock1001"), 1);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerVibration"), 20);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("PlayerBgmVolume"), 0.5f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("PlayerSoundsVolume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerIsFirstPlay"), 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerFinishBoxCount"));
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayerFinishSongCount")) << "chest progress starts in memory only";
    EXPECT_TRUE(PlayerLocalData::IsFirstPlay());
}

TEST_F(PlayerLocalDataTest, LaterLaunchReadsWithReadDefaults) {
    PlayerLocalData::InitData();
    PlayerLocalData::SetCoin(250);
    // The first launch wrote 0.5. With its mark still set, the second InitData only reads, so the
    // missing key yields the read default 0 and not the starting value.
    PlayerPrefs::DeleteKey("PlayerBgmVolume");
    PlayerLocalData::InitData();
    EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 0.0f) << "an emptied key reads its default";
    EXPECT_EQ(PlayerLocalData::Coin(), 250);
    EXPECT_FLOAT_EQ(PlayerLocalData::SoundsVolume(), 0.5f);
    EXPECT_EQ(PlayerLocalData::Vibration(), 20);
}

TEST_F(PlayerLocalDataTest, CoinNeverNegative) {
    PlayerLocalData::InitData();
    // The value is clamped before it is saved, so both the getter and the raw key give 0.
    PlayerLocalData::SetCoin(-5);
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 0);
}

TEST_F(PlayerLocalDataTest, SkinsAndThemes) {
    PlayerLocalData::InitData();
    PlayerLocalData::SetThemeUnlock(1001, 0);
    EXPECT_TRUE(PlayerLocalData::GetThemeUnlock(1001)) << "the default skin always counts as unlocked";
    PlayerLocalData::SetThemeUnlock(1002, 1);
    PlayerLocalData::SetThemeUnlock(1008, 1);
    // The ids run from 1001 to 1014. 1002 and 1008 were just unlocked, and 1001 is left out
    // although a 0 was stored for it, which leaves eleven.
    std::vector<int> expected = {1003, 1004, 1005, 1006, 1007, 1009, 1010, 1011, 1012, 1013, 1014};
    EXPECT_EQ(PlayerLocalData::GetThemeLockeds(), expected);
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1001);
    PlayerLocalData::SetThemeVideoTimes(1005, 2);
    EXPECT_EQ(PlayerPrefs::GetInt("SetThemeVideoTimes1005"), 2);
    EXPECT_EQ(PlayerLocalData::GetQualityData(), QualityLevel::High);
    EXPECT_TRUE(PlayerLocalData::ShowShopRed());
}

TEST_F(PlayerLocalDataTest, DateTextIsTwentyFourHourWithRealMinutes) {
    EXPECT_EQ(ProfileDate::Format(DateTime::Local(2024, 3, 15, 14, 37, 9)), "03/15/2024 14:37:09");
    EXPECT_EQ(ProfileDate::Parse("03/15/2024 14:37:09"), DateTime::Local(2024, 3, 15, 14, 37, 9));
    // Parsing accepts only the exact padded form. A one-digit hour, month 13, 30 February, hour
    // 24, other separators or a trailing space each give MinValue, which callers can treat as a
    // date long ago.
    for (const char* bad :
         {"", "1970-1-1 00:00:00", "03/15/2024 2:37:09", "13/15/2024 14:37:09", "02/30/2024 10:00:00",
          "03/15/2024 24:00:00", "03.15.2024 14:37:09", "03/15/2024 14:37:09 "})
        EXPECT_EQ(ProfileDate::Parse(bad), DateTime::MinValue()) << bad;
}

TEST_F(PlayerLocalDataTest, DailyRewardOncePerCalendarDay) {
    now_ = DateTime::Local(2023, 12, 31, 23, 59, 59);
    EXPECT_TRUE(PlayerLocalData::CanShowDaily()) << "never collected";
    PlayerLocalData::SetDailyTime(now_);
    EXPECT_FALSE(PlayerLocalData::CanShowDaily());
    // Only two seconds have passed, so the rule compares calendar dates and not elapsed hours. The
    // day of the year also drops from 365 to 1 here, so comparing that number alone for a later
    // day would fail.
    now_ = DateTime::Local(2024, 1, 1, 0, 0, 1);
    EXPECT_TRUE(PlayerLocalData::CanShowDaily()) << "the year changed";
    now_ = DateTime::Local(2024, 6, 1, 10, 0, 0);
    PlayerLocalData::SetDailyTime(now_);
    now_ = DateTime::Local(2024, 6, 1, 23, 0, 0);
    EXPECT_FALSE(PlayerLocalData::CanShowDaily());
    // The text begins with today's date, so a parser that accepted the readable part would refuse
    // the reward. Writing the raw key also shows that the check reads the store and not a cached
    // date.
    PlayerPrefs::SetString("DailyTime", "06/01/2024 garbage");
    EXPECT_TRUE(PlayerLocalData::CanShowDaily()) << "an unreadable date counts as long ago";
}

TEST_F(PlayerLocalDataTest, RatePromptDueStrictlyAfterFortyEightHours) {
    // A missing time means not due here, the opposite of the daily reward, where it means due.
    EXPECT_FALSE(PlayerLocalData::CanShowRate()) << "never before the first dismissal";
    PlayerLocalData::SetShowRateTime(DateTime::Local(2024, 3, 15, 15, 30, 0));
    // Exactly 48 hours after the dismissal is still too early; one second more makes the prompt
    // due.
    now_ = DateTime::Local(2024, 3, 17, 15, 30, 0);
    EXPECT_FALSE(PlayerLocalData::CanShowRate());
    now_ = DateTime::Local(2024, 3, 17, 15, 30, 1);
    EXPECT_TRUE(PlayerLocalData::CanShowRate());
    PlayerLocalData::SetRate(1);
    EXPECT_FALSE(PlayerLocalData::CanShowRate());
}

TEST_F(PlayerLocalDataTest, TrialThemeOfferedOnce) {
    EXPECT_FALSE(PlayerLocalData::CanShowTrialTheme("Other Song"));
    // Asking has a side effect: the call that answers true also records the offer, so the same
    // question then gets false. The other song above did not use it up.
    EXPECT_TRUE(PlayerLocalData::CanShowTrialTheme("Say Were Sorry"));
    EXPECT_FALSE(PlayerLocalData::CanShowTrialTheme("Say Were Sorry"));

    // Clears the record of the offer, so the next refusal can come only from owning theme 5.
    PlayerPrefs::DeleteKey("CanShowTrialTheme");
    PlayerLocalData::SetThemeUnlock(5, 1);
    EXPECT_FALSE(PlayerLocalData::CanShowTrialTheme("Say Were Sorry"));
    EXPECT_FALSE(PlayerPrefs::HasKey("CanShowTrialTheme")) << "nothing written when theme 5 is owned";
}

TEST_F(PlayerLocalDataTest, CompositeKeysKeepTheirLetters) {
    // These strings are the names values are saved under, so a changed letter or order would lose
    // sight of existing data. Note that LevelStar puts the id first.
    EXPECT_EQ(PrefKeys::ThemeUnlock(1005), "PlayerThemeUnlock1005");
    EXPECT_EQ(PrefKeys::LevelStar(3012), "3012LevelStar");
    EXPECT_EQ(PrefKeys::DailySongAcieveMent(1), "DailySongAcieveMent1");
    EXPECT_EQ(PrefKeys::AppIsNew("com.maker.app"), "appIsNewcom.maker.app");
}

TEST_F(PlayerLocalDataTest, ShownValuesTellTheirReadersOnceTheStoreHoldsTheChange) {
    PlayerLocalData::InitData();
    // An empty component that serves only as the owner of the subscriptions.
    class Screen : public Engine::Component {};
    Engine::Ref<Engine::Component> screen(Engine::SceneObject::Create("screen")->AddComponent<Screen>());
    std::vector<int> coins;
    std::vector<float> music;
    int storedWhenTold = -1;
    // Subscribing calls back at once with the current value, which is the leading 0 in coins.
    // Passing false as the last argument, as for the music volume, skips that first call.
    PlayerLocalData::CoinValue().Subscribe(screen, [&](const int& v) {
        coins.push_back(v);
        storedWhenTold = PlayerPrefs::GetInt("PlayerCoin", -1);
    });
    PlayerLocalData::BgmVolumeValue().Subscribe(
        screen, [&](const float& v) { music.push_back(v); }, false);
    PlayerLocalData::SetCoin(120);
    PlayerLocalData::SetCoin(-5);  // never below 0
    PlayerLocalData::SetCoin(0);   // no change: no word
    PlayerLocalData::SetBgmVolume(0.8f);
    EXPECT_EQ(coins, (std::vector<int>{0, 120, 0}));
    // The last callback came when 120 became 0. Had subscribers been told before the save, the
    // store would still have held 120.
    EXPECT_EQ(storedWhenTold, 0);
    EXPECT_EQ(music, (std::vector<float>{0.8f}));

    int stars = -1;
    PlayerLocalData::PlayerStarValue().Subscribe(
        screen, [&](const int& v) { stars = v; }, false);
    PlayerLocalData::SetPlayerStar(7);
    EXPECT_EQ(stars, 7);
    float sounds = -1;
    PlayerLocalData::SoundsVolumeValue().Subscribe(screen, [&](const float& v) { sounds = v; });
    EXPECT_FLOAT_EQ(sounds, 0.5f);
    // The values are reached through static calls and can outlast this test, while the callbacks
    // refer to its local variables, so each subscription is removed here.
    PlayerLocalData::SoundsVolumeValue().Unsubscribe(screen.get());
    PlayerLocalData::CoinValue().Unsubscribe(screen.get());
    PlayerLocalData::BgmVolumeValue().Unsubscribe(screen.get());
    PlayerLocalData::PlayerStarValue().Unsubscribe(screen.get());
}

}  // namespace
