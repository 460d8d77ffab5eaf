/*
 * Checks when the in-house video manager plays and when it refuses, with the clock set by hand to
 * minutes in March 2024. Two rules are at work: a day allows three completed videos, and a new
 * request must be more than one minute stamp after the last one that was let through. The helpers
 * build on each other: one asks, one asks and watches to the end, and one expects a refusal with
 * its toast. The count and the last stamp also live in PlayerPrefs, which a newly made manager
 * reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AdTestSupport.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Text.h"
#include "Panel/TipPanel.h"
#include "Panel/UIManager.h"
#include "Records/PrefKeys.h"

using namespace adtest;
using Engine::PlayerPrefs;

namespace {

class OurAdsManagerTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        // Instance() makes a manager without a player when none is placed, so InHouse() has to run
        // first.
        panel = InHouse();
        manager = OurAdsManager::Instance();
    }
    // Asks for a video at the given time; the answers that came at once (a refusal).
    std::vector<bool> Ask(int d, int h, int mi) {
        SetNow(2024, 3, d, h, mi);
        // The list keeps growing through a test, so this marks where the present request begins.
        // An answer that comes later, when the panel closes, lands in the list but not in the
        // returned copy.
        const size_t before = answers.size();
        manager->ShowRewardedAd([this](bool ok) { answers.push_back(ok); });
        return {answers.begin() + static_cast<long>(before), answers.end()};
    }
    // Asks and watches to the end; false when the request was refused.
    bool Watch(int d, int h, int mi) {
        const int before = panel->showings;
        auto refused = Ask(d, h, mi);
        // An unchanged number of showings is the sign of a refusal.
        if (panel->showings == before) return false;
        EXPECT_TRUE(refused.empty());
        panel->Close(true);
        return true;
    }
    bool RefusedWithTheToast(int d, int h, int mi) {
        const int before = panel->showings;
        // A toast left from an earlier refusal would satisfy the check below, so it is hidden
        // first.
        UIManager::Instance()->HidePanel(UIManager::UIType::TIP, false);
        auto now = Ask(d, h, mi);
        auto* tip = dynamic_cast<TipPanel*>(UIManager::Instance()->GetPanel(UIManager::UIType::TIP));
        return panel->showings == before && now == std::vector<bool>{false} && tip &&
               UIManager::Instance()->IsActive(UIManager::UIType::TIP) &&
               tip->tipText->text() == "The AD is loading!" && tip->timeHide == 1.5f;
    }
    FakeAdsPanel* panel = nullptr;
    OurAdsManager* manager = nullptr;
    std::vector<bool> answers;  // every answer the manager gave
};

TEST_F(OurAdsManagerTest, TimeStampsAreTheLocalTimeAsYearMonthDayHourMinute) {
    // The stamp is a twelve-digit decimal number, too large for 32 bits.
    EXPECT_EQ(OurAdsManager::TimeStamp(Engine::DateTime::Local(2024, 3, 7, 19, 5)), 202403071905);
    // Dividing by 10000 drops the hour and minute digits and leaves the day.
    EXPECT_EQ(OurAdsManager::TimeStamp(Engine::DateTime::Local(2024, 12, 31, 23, 59)) / 10000, 20241231);
}

TEST_F(OurAdsManagerTest, AfterTheFirstVideoOfTheDayTheSameAndNextMinuteAreRefusedAndTheOneAfterPlays) {
    ASSERT_TRUE(Watch(7, 19, 5));
    EXPECT_EQ(manager->dailyWatchCount, 1);
    EXPECT_TRUE(panel->gameObject()->activeSelf() == false);
    EXPECT_TRUE(RefusedWithTheToast(7, 19, 5));
    // A refusal must not move the stamp. Had this one done so, 19:07 would be only one after 19:06
    // and would be refused as well.
    EXPECT_TRUE(RefusedWithTheToast(7, 19, 6));
    EXPECT_TRUE(Watch(7, 19, 7));
    EXPECT_EQ(manager->dailyWatchCount, 2);
}

TEST_F(OurAdsManagerTest, TheMinuteRuleComparesStampsSoTheTurnOfAnHourIsNoNextMinute) {
    ASSERT_TRUE(Watch(7, 19, 59));
    EXPECT_TRUE(Watch(7, 20, 0)) << "202403072000 - 202403071959 is 41";
}

TEST_F(OurAdsManagerTest, ThreeCompletedVideosCloseTheDayAndMidnightOpensTheNext) {
    // Gaps of five minutes keep the minute rule out of play, so the refusal at 10:20 can only come
    // from the count.
    ASSERT_TRUE(Watch(7, 10, 0));
    ASSERT_TRUE(Watch(7, 10, 5));
    ASSERT_TRUE(Watch(7, 10, 10));
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::DailyWatchOurAdsCount), 3);
    EXPECT_TRUE(RefusedWithTheToast(7, 10, 20));
    EXPECT_TRUE(RefusedWithTheToast(7, 23, 59));
    // The new day plays at once and starts counting again.
    const int before = panel->showings;
    EXPECT_TRUE(Ask(8, 0, 0).empty());
    EXPECT_EQ(panel->showings, before + 1);
    // The count is reset when the request is made, while the video still runs; closing it then
    // makes it the first of the new day.
    EXPECT_EQ(manager->dailyWatchCount, 0);
    EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastDailyWatchOurAdsTime), "202403080000");
    panel->Close(true);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::DailyWatchOurAdsCount), 1);
}

TEST_F(OurAdsManagerTest, AnAbandonedVideoDoesNotCountButMovesTheStamp) {
    ASSERT_TRUE(Watch(7, 10, 0));
    Ask(7, 10, 5);
    panel->Close(false);
    EXPECT_EQ(manager->dailyWatchCount, 1);
    EXPECT_EQ(manager->lastDailyWatchOurAdsTime, "202403071005");
    // Against the completed video at 10:00 the difference would be 6 and this would play. It is
    // refused because the abandoned one moved the stamp to 10:05.
    EXPECT_TRUE(RefusedWithTheToast(7, 10, 6));
}

TEST_F(OurAdsManagerTest, WithoutAPlayerOnlyTheToastShows) {
    manager->adsPanel = nullptr;
    SetNow(2024, 3, 7, 9, 0);
    // A local counter that hides the fixture's list of the same name. It stays at zero: without a
    // player the callback is not called at all, whereas a refusal answers false.
    int answers = 0;
    manager->ShowRewardedAd([&](bool) { ++answers; });
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::UIType::TIP));
    EXPECT_EQ(manager->lastDailyWatchOurAdsTime, "202403070900");
}

TEST_F(OurAdsManagerTest, StoredCountsAreReadWhenTheManagerIsMadeAndADamagedStampReadsAsNone) {
    PlayerPrefs::SetInt(PrefKeys::DailyWatchOurAdsCount, 3);
    PlayerPrefs::SetString(PrefKeys::LastDailyWatchOurAdsTime, "202403071000");
    // Makes a new manager, which reads the stored values as it is created, so they have to be
    // written before this call.
    panel = InHouse();
    manager = OurAdsManager::Instance();
    EXPECT_EQ(manager->dailyWatchCount, 3);
    // Eight hours after the stored stamp the minute rule cannot apply, which leaves the stored
    // count of 3 as the reason.
    EXPECT_TRUE(RefusedWithTheToast(7, 18, 0));

    PlayerPrefs::SetString(PrefKeys::LastDailyWatchOurAdsTime, "12:00 yesterday");
    panel = InHouse();
    manager = OurAdsManager::Instance();
    const int before = panel->showings;
    // The stored count alone would refuse this. A stamp that cannot be read counts as no earlier
    // video, so the day starts again from zero.
    EXPECT_TRUE(Ask(7, 18, 0).empty());
    EXPECT_EQ(panel->showings, before + 1);
    EXPECT_EQ(manager->dailyWatchCount, 0);
}

TEST_F(OurAdsManagerTest, InstanceMakesAManagerWithoutAPlayerWhenNoneIsPlaced) {
    Engine::Destroy(manager->gameObject());
    // Gives the destroyed manager a frame to go before Instance() looks for one.
    Step(1);
    OurAdsManager* made = OurAdsManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->name(), "OurAdsManager");
    EXPECT_FALSE(made->adsPanel);
    EXPECT_EQ(OurAdsManager::Instance(), made);
}

}  // namespace
