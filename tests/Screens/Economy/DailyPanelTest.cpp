/*
 * Checks the daily reward: 100 coins for the plain choice, 300 for a video, and one payment per
 * calendar day. The balance and the recorded day change as soon as the choice is answered, while
 * the toast, the flying coins and the closing follow on a timeline. The tests therefore read the
 * stored data right after a tap and step to chosen moments for the rest. Using the plain choice
 * first takes more than a second of stepping, because its button appears late.
 */
#include <gtest/gtest.h>

#include "EconomyFixture.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Panel/TipPanel.h"
#include "Records/PrefKeys.h"

using namespace economytest;

namespace {

class DailyPanelTest : public EconomyTest {
protected:
    DailyPanel* Open() {
        DailyPanel* panel = screens.Show<DailyPanel>(UIType::DAILY);
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot be used
        // in a function that returns a pointer.
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    std::string Tip() {
        auto* tip = screens.Panel<TipPanel>(UIType::TIP);
        return tip && screens.Open(UIType::TIP) ? TextOf(tip->tipText) : "";
    }
    // Reads what plays on track 0. A missing skeleton or an idle track gives an empty string, so
    // the comparison fails with a message instead of a null access.
    static std::string ChestAnimation(DailyPanel* p) {
        auto* chest = p->box->GetComponent<Engine::SkeletonGraphic>();
        auto entry = chest ? chest->AnimationState().GetCurrent(0) : nullptr;
        return entry ? entry->animationName : "";
    }
};

TEST_F(DailyPanelTest, FirstLaunchPaysOneHundredWithTheToastAtOneSecondAndClosesAtTwo) {
    ASSERT_TRUE(PlayerLocalData::CanShowDaily());
    DailyPanel* panel = Open();
    EXPECT_EQ(TextOf(panel->coinText), "+100");
    EXPECT_EQ(TextOf(panel->playerCoin), "0");
    EXPECT_EQ(ChestAnimation(panel), "idle");
    // The plain choice only shows after a second.
    StepSeconds(0.9);
    EXPECT_FALSE(Screens::CanTap("cancelBtn"));
    StepSeconds(0.2);
    screens.Tap("cancelBtn");

    // Paid and the day recorded in the store at the tap, before anything moves.
    EXPECT_EQ(PlayerLocalData::Coin(), 100);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(PrefKeys::PlayerCoin, -1), 100);
    EXPECT_FALSE(PlayerLocalData::CanShowDaily());
    EXPECT_EQ(ChestAnimation(panel), "open");

    // Measured from the tap, the checks fall at about 0.9 s (no toast yet), 1.05 s (toast) and
    // 1.95 s (still open), and then beyond 2 s plus the closing animation.
    StepSeconds(0.9);
    EXPECT_EQ(Tip(), "");
    StepSeconds(0.15);
    EXPECT_EQ(Tip(), "Got 100 coins.");
    EXPECT_TRUE(screens.Open(UIType::DAILY));
    StepSeconds(0.9);
    EXPECT_TRUE(screens.Open(UIType::DAILY));
    // Closing at 2 s: the close animation runs, then the panel is gone.
    StepSeconds(0.1 + UIBase::kPopOutSeconds + 0.05);
    EXPECT_FALSE(screens.Open(UIType::DAILY));
    // The coins landed in the balance shown.
    EXPECT_EQ(TextOf(panel->playerCoin), "100");
    EXPECT_EQ(PlayerLocalData::Coin(), 100);
}

TEST_F(DailyPanelTest, ADoubleTapPaysOnce) {
    Open();
    StepSeconds(1.1);
    screens.Tap("cancelBtn");
    // Tap fails the test if the button cannot be pressed, so the button must still be tappable
    // here, and the second tap must reach it without paying again.
    screens.Tap("cancelBtn");
    StepSeconds(3.0);
    EXPECT_EQ(PlayerLocalData::Coin(), 100);
}

TEST_F(DailyPanelTest, TheVideoPaysThreeHundredAndCountsOneVideo) {
    const int videos = TaskValue(kVideoTask);
    DailyPanel* panel = Open();
    // The video choice is already usable at 0.4 s, before the plain choice appears.
    StepSeconds(0.4);
    WatchVideo("videoBtn");
    EXPECT_EQ(PlayerLocalData::Coin(), 300);
    EXPECT_EQ(TaskValue(kVideoTask), videos + 1);
    EXPECT_FALSE(PlayerLocalData::CanShowDaily());
    EXPECT_TRUE(panel->isOpen);
    StepSeconds(1.0);
    EXPECT_EQ(Tip(), "Got 300 coins.");
    // The plain choice after the video pays nothing more.
    if (Screens::CanTap("cancelBtn")) screens.Tap("cancelBtn");
    StepSeconds(2.0);
    EXPECT_EQ(PlayerLocalData::Coin(), 300);
    EXPECT_FALSE(screens.Open(UIType::DAILY));
}

TEST_F(DailyPanelTest, AVideoNotWatchedToTheEndPaysNothingAndLeavesBothChoices) {
    const int videos = TaskValue(kVideoTask);
    Open();
    StepSeconds(1.1);
    WatchVideo("videoBtn", false);
    StepSeconds(1.0);
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(TaskValue(kVideoTask), videos);
    EXPECT_TRUE(PlayerLocalData::CanShowDaily());
    EXPECT_TRUE(screens.Open(UIType::DAILY));
    EXPECT_TRUE(Screens::CanTap("videoBtn"));
    // An abandoned video does not use up the day, so the plain choice still pays its 100.
    screens.Tap("cancelBtn");
    EXPECT_EQ(PlayerLocalData::Coin(), 100);
}

TEST_F(DailyPanelTest, TakenAtOneMinuteToMidnightItIsDueAgainTwoMinutesLater) {
    // The steps in this test add up to seconds, so everything before the next SetNow belongs to
    // the same day.
    SetNow(2024, 3, 7, 23, 59);
    Open();
    StepSeconds(1.1);
    screens.Tap("cancelBtn");
    StepSeconds(3.0);
    ASSERT_EQ(PlayerLocalData::Coin(), 100);
    EXPECT_FALSE(PlayerLocalData::CanShowDaily());
    // The same day, a second showing pays nothing.
    Open();
    StepSeconds(1.1);
    screens.Tap("cancelBtn");
    StepSeconds(3.0);
    EXPECT_EQ(PlayerLocalData::Coin(), 100);

    // Only two minutes have passed but the date has changed, so the reward depends on the calendar
    // day and not on 24 hours. The total becomes 200: 100 for each day and nothing for the
    // repeated showing.
    SetNow(2024, 3, 8, 0, 1);
    ASSERT_TRUE(PlayerLocalData::CanShowDaily());
    Open();
    StepSeconds(1.1);
    screens.Tap("cancelBtn");
    StepSeconds(3.0);
    EXPECT_EQ(PlayerLocalData::Coin(), 200);
}

}  // namespace
