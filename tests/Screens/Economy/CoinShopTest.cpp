/*
 * Drives the coin shop and the trial offer with simulated taps and a fake ad network, then reads
 * the balance, the toast and the panel texts. A panel is shown and given time to become tappable;
 * WatchVideo then fills the ad, taps the button, reports the close and steps 0.4 s, so rewards can
 * be read as soon as it returns. Task counters are compared with a value read before the video, so
 * only the increase matters.
 */
#include <gtest/gtest.h>

#include "EconomyFixture.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Panel/TipPanel.h"
#include "Records/PrefKeys.h"
#include "Records/TextFormat.h"

using namespace economytest;

namespace {

class CoinShopTest : public EconomyTest {
protected:
    // An empty string means no toast, whether the panel is absent or closed. The open check keeps
    // the text of a toast that has already gone from counting as a new one.
    std::string Tip() {
        auto* tip = screens.Panel<TipPanel>(UIType::TIP);
        return tip && screens.Open(UIType::TIP) ? TextOf(tip->tipText) : "";
    }
};

TEST_F(CoinShopTest, ThreeVideosInARowAddTwoHundredFortyWithAToastEach) {
    PlayerLocalData::SetCoin(1000);
    const int videos = TaskValue(kVideoTask);
    CoinShop* shop = screens.Show<CoinShop>(UIType::COINSHOP);
    ASSERT_NE(shop, nullptr);
    StepSeconds(0.5);
    EXPECT_EQ(TextOf(shop->coinText), "1,000");
    for (int i = 1; i <= 3; ++i) {
        // The toast is at most 0.4 s old when it is read below, the time WatchVideo steps after
        // the close. The further 2.0 s take it past its 1.5 s, so the next round's text must come
        // from a new toast.
        WatchVideo("videoBtn");
        // Stored at the answer, before the coins have flown.
        EXPECT_EQ(Engine::PlayerPrefs::GetInt(PrefKeys::PlayerCoin, -1), 1000 + 80 * i);
        EXPECT_EQ(Tip(), "Got 80 coins.") << "video " << i;
        EXPECT_EQ(TextOf(shop->coinText), TextFormat::FormatN0(1000 + 80 * i));
        StepSeconds(2.0);
        EXPECT_EQ(Tip(), "") << "each toast goes after 1.5 s";
    }
    EXPECT_EQ(PlayerLocalData::Coin(), 1240);
    EXPECT_EQ(TaskValue(kVideoTask), videos + 3);
    EXPECT_TRUE(screens.Open(UIType::COINSHOP));
}

TEST_F(CoinShopTest, AVideoNotWatchedToTheEndPaysNothing) {
    screens.Show<CoinShop>(UIType::COINSHOP);
    StepSeconds(0.5);
    WatchVideo("videoBtn", false);
    StepSeconds(1.0);
    // No coins were set in this test, so an unpaid video must leave the balance at 0.
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(Tip(), "");
}

TEST_F(CoinShopTest, FromTheReviveOfferTheShopReturnsToItWithTheNewBalance) {
    // 50 coins are less than the price of 120, and one video lifts them to 130. The last tap can
    // then pay: 130 - 120 leaves 10.
    PlayerLocalData::SetCoin(50);
    RevivePanel* revive = screens.Show<RevivePanel>(UIType::REVIVE);
    ASSERT_NE(revive, nullptr);
    StepSeconds(0.5);
    EXPECT_EQ(TextOf(revive->coinText), "50");
    screens.Tap("coinBtn");
    StepSeconds(0.5);
    ASSERT_TRUE(screens.Open(UIType::COINSHOP)) << "short of 120: the shop opens";
    EXPECT_EQ(PlayerLocalData::Coin(), 50) << "nothing spent";
    WatchVideo("videoBtn");
    EXPECT_EQ(PlayerLocalData::Coin(), 130);
    // The offer beneath redrew at the shop's redraw event, and kept counting down.
    EXPECT_EQ(TextOf(revive->coinText), "130");
    // About 1.4 s have been stepped since the offer opened, so roughly 3.6 of its 5 seconds
    // remain. The sample is compared again after the shop closes to show that the countdown still
    // runs.
    const float left = revive->reviveTime;
    EXPECT_LT(left, 4.0f);
    screens.Tap("closeBtn");
    StepSeconds(0.5);
    EXPECT_FALSE(screens.Open(UIType::COINSHOP));
    ASSERT_TRUE(screens.Open(UIType::REVIVE));
    EXPECT_LT(revive->reviveTime, left);
    EXPECT_EQ(TextOf(revive->coinText), "130");
    screens.Tap("coinBtn");
    EXPECT_EQ(PlayerLocalData::Coin(), 10);
}

class TrialPanelTest : public EconomyTest {};

TEST_F(TrialPanelTest, TheDeclineChoiceIsHiddenForThreeAndAHalfSecondsAtEveryOpening) {
    // The second showing proves that the delay starts again each time, not just when the panel is
    // first created.
    for (int showing = 0; showing < 2; ++showing) {
        TrialPanel* trial = screens.Show<TrialPanel>(UIType::TRIAL);
        ASSERT_NE(trial, nullptr);
        // 3.4 s and then 3.6 s lie on either side of the 3.5 s delay, so a button that appears too
        // early or too late fails.
        StepSeconds(3.4);
        EXPECT_FALSE(Screens::CanTap("noBtn")) << "showing " << showing;
        StepSeconds(0.2);
        ASSERT_TRUE(Screens::CanTap("noBtn")) << "showing " << showing;
        screens.Tap("noBtn");
        StepSeconds(0.5);
        EXPECT_FALSE(screens.Open(UIType::TRIAL));
    }
    EXPECT_EQ(PlayerLocalData::TrialThemeNum(), 0) << "declined: no trial";
}

TEST_F(TrialPanelTest, OnlyAWatchedVideoGrantsTheTrialAndClosesTheOffer) {
    const int videos = TaskValue(kVideoTask);
    screens.Show<TrialPanel>(UIType::TRIAL);
    StepSeconds(0.5);
    WatchVideo("videoBtn", false);
    EXPECT_EQ(PlayerLocalData::TrialThemeNum(), 0);
    EXPECT_TRUE(screens.Open(UIType::TRIAL));
    // The abandoned video left the offer open, so the same button works again. Both attempts
    // together raise the counter by one.
    WatchVideo("videoBtn");
    EXPECT_EQ(PlayerLocalData::TrialThemeNum(), 1);
    EXPECT_EQ(TaskValue(kVideoTask), videos + 1);
    StepSeconds(0.5);
    EXPECT_FALSE(screens.Open(UIType::TRIAL));
}

}  // namespace
