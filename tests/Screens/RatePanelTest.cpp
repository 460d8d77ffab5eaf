/*
 * Covers the rate dialog in its two forms: the rating form, and the exit form that the back key
 * opens. The tests open it through the fixture, step time to follow the star wave and the delayed
 * "Not now", then tap buttons or call their handlers. Results are read from the stored rating and
 * prompt time, the toast and the opened addresses. Preferences and opened addresses outlast a
 * single opening, so tests that open the dialog repeatedly clear what they are about to check.
 */
#include <gtest/gtest.h>

#include <array>

#include "DialogFixture.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/TipPanel.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/PrefKeys.h"

using namespace dialogtest;

namespace {

class RatePanelTest : public DialogTest {
protected:
    // A star is lit when it carries the second of the two star sprites. The stars must have been
    // found already, as there is no null check.
    bool Lit(const RatePanel* rate, int i) const {
        auto* image = rate->starsBtn[static_cast<size_t>(i)]->GetComponent<Engine::Image>();
        return image->sprite() == rate->starsSp[1];
    }
    // Gives text only while the toast is really on screen, so a hidden toast with old text reads
    // as empty.
    std::string Tip() const {
        auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(T::TIP));
        return tip && ui->IsActive(T::TIP) && tip->tipText ? tip->tipText->text() : "";
    }
};

TEST_F(RatePanelTest, TheRateFormHidesItsNotNowForThreeSeconds) {
    RatePanel* rate = OpenRate(false);
    ASSERT_TRUE(rate);
    EXPECT_FALSE(rate->isExit);
    EXPECT_EQ(rate->titleText->text(), "Rate");
    EXPECT_FALSE(Active(rate->closeBtn));
    EXPECT_FALSE(rate->exitText->gameObject()->activeSelf());
    EXPECT_TRUE(Active(rate->rateNode));
    EXPECT_FALSE(Active(rate->adNode));
    EXPECT_FALSE(Active(rate->adExitNode));
    EXPECT_FALSE(rate->notText->gameObject()->activeInHierarchy());
    // The checks fall at 1.5, 2.9 and 3.05 s, which pins the end of the wait between the last two.
    StepSeconds(1.5);
    EXPECT_FALSE(rate->notText->gameObject()->activeInHierarchy());
    StepSeconds(1.4);
    EXPECT_FALSE(rate->notText->gameObject()->activeInHierarchy());
    StepSeconds(0.15);
    EXPECT_TRUE(rate->notText->gameObject()->activeInHierarchy());
    EXPECT_EQ(rate->notText->color().a, 1.0f);

    // Opened again: the wait starts over.
    ui->HidePanel(T::RATE, false);
    rate = OpenRate(false);
    // One second into the second opening is more than three since the first, so a timer carried
    // over would already show the button.
    StepSeconds(1);
    EXPECT_FALSE(rate->notText->gameObject()->activeInHierarchy());
}

TEST_F(RatePanelTest, TheStarsLightUpLeftToRightThenGoDarkTogetherOnce) {
    RatePanel* rate = OpenRate(false);
    const double t0 = platform().Now();
    std::array<double, 5> lit{}, dark{};
    std::array<float, 5> top{};
    // -1 stands for "not seen yet"; the loop keeps only the first moment of each change.
    lit.fill(-1);
    dark.fill(-1);
    while (platform().Now() - t0 < 2.0) {
        Step();
        const double t = platform().Now() - t0;
        for (int i = 0; i < 5; ++i) {
            top[i] = std::max(top[i], rate->starsBtn[i]->transform()->localScale().x);
            if (Lit(rate, i) && lit[i] < 0) lit[i] = t;
            // The stars start dark, so darkness counts only after a star has been lit.
            if (!Lit(rate, i) && lit[i] >= 0 && dark[i] < 0) dark[i] = t;
        }
    }
    // Two and a half frames are about 42 ms, well under the 100 ms between neighbouring stars, so
    // the times also prove the order. The last star lights at 1.0 s, before they all go dark at
    // 1.38 s.
    const double frame = 1.0 / 60;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(lit[i], 0.6 + 0.1 * i, 2.5 * frame) << "star " << i;
        EXPECT_NEAR(dark[i], 1.38, 2.5 * frame) << "star " << i;
        EXPECT_GE(top[i], 1.2f) << "star " << i;
        EXPECT_LT(top[i], 1.3f) << "star " << i;
        EXPECT_FLOAT_EQ(rate->starsBtn[i]->transform()->localScale().x, 1.0f);
        EXPECT_FALSE(Lit(rate, i));
    }
    // The stars are the rate form's own.
    EXPECT_TRUE(rate->starsBtn[0]->transform()->path().find("rateNode") != std::string::npos);
}

TEST_F(RatePanelTest, FourStarsThankThePlayerFiveOpenTheStore) {
    for (int stars : {4, 5}) {
        // The four-star pass stores a rating and a prompt time; without a clean store they would
        // satisfy the checks of the five-star pass.
        Engine::PlayerPrefs::DeleteAll();
        opened.clear();
        RatePanel* rate = OpenRate(false);
        Settle();
        Tap(rate->starsBtn[stars - 1]->transform());
        EXPECT_EQ(rate->starNum, stars);
        // Four stars light indexes 0 to 3 and leave 4 dark.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Lit(rate, i), i < stars) << stars << " stars, star " << i;
        EXPECT_TRUE(PlayerLocalData::IsRate());
        EXPECT_TRUE(Engine::PlayerPrefs::HasKey(PrefKeys::ShowRateTime));  // the rate form's close
        if (stars == 4) {
            EXPECT_EQ(Tip(), "Thank you!");
            EXPECT_TRUE(opened.empty());
        } else {
            EXPECT_EQ(Tip(), "");
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=" + GameConfig::appPackageId);
        }
        Settle();
        EXPECT_FALSE(ui->IsActive(T::RATE)) << stars;
        StepSeconds(1.6);  // the toast's 1.5 s
        ui->HidePanel(T::TIP, false);
    }
}

TEST_F(RatePanelTest, DecliningTheRateFormStoresThePromptTimeClosingTheExitFormDoesNot) {
    struct Case {
        const char* what;
        bool exitForm;
        // The handler is called directly, so a case does not depend on its button being visible
        // yet.
        void (RatePanel::*button)();
        bool stores;
    };
    const Case cases[] = {
        {"rate form, close", false, &RatePanel::CloseClick, true},
        {"rate form, not now", false, &RatePanel::NoNowClick, true},
        {"exit form, close", true, &RatePanel::CloseClick, false},
        {"exit form, not now", true, &RatePanel::NoNowClick, true},
        {"rate form, rate us", false, &RatePanel::RateUs, false},
    };
    for (const Case& c : cases) {
        // Removed before each case, so that finding the key afterwards can only be this opening's
        // doing.
        Engine::PlayerPrefs::DeleteKey(PrefKeys::ShowRateTime);
        RatePanel* rate = OpenRate(c.exitForm);
        Settle();
        (rate->*c.button)();
        EXPECT_EQ(Engine::PlayerPrefs::HasKey(PrefKeys::ShowRateTime), c.stores) << c.what;
        // Closes whatever the handler left open, so the next case starts with a new opening.
        ui->HidePanel(T::RATE, false);
    }
    // Through the buttons themselves: the exit form's X, and "Not now" once it shows.
    RatePanel* rate = OpenRate(true);
    Settle();
    Engine::PlayerPrefs::DeleteKey(PrefKeys::ShowRateTime);
    Tap(rate->closeBtn->transform());
    Settle();
    EXPECT_FALSE(ui->IsActive(T::RATE));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefKeys::ShowRateTime));
    rate = OpenRate(false);
    // "Not now" has to be out before it can be tapped, and that takes three seconds.
    StepSeconds(3.2);
    Tap(rate->notText->transform());
    Settle();
    EXPECT_FALSE(ui->IsActive(T::RATE));
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey(PrefKeys::ShowRateTime));
    EXPECT_EQ(opened.size(), 1u);  // "Rate us" above, and nothing else
}

TEST_F(RatePanelTest, TheExitFormOfARatedPlayerHasNoStarsAndShowsOneOfOurGames) {
    // Set before opening: a rated player gets adNode in the exit form, one who has not rated gets
    // adExitNode.
    PlayerLocalData::SetRate(1);
    // Without a catalogue it thanks the player instead.
    RatePanel* rate = OpenRate(true);
    EXPECT_TRUE(Active(rate->adNode));
    EXPECT_TRUE(rate->adNode->transform()->FindDeep("thanks")->gameObject()->activeInHierarchy());
    EXPECT_FALSE(rate->adNode->transform()->FindDeep("gameBanner")->gameObject()->activeInHierarchy());
    // Hidden first, so that the next opening chooses again between the thanks and a game, now with
    // a catalogue.
    ui->HidePanel(T::RATE, false);

    MakeFetched(promotest::BuildServer());
    rate = OpenRate(true);
    EXPECT_TRUE(rate->isExit);
    EXPECT_EQ(rate->titleText->text(), "Exit");
    EXPECT_TRUE(Active(rate->closeBtn));
    EXPECT_TRUE(rate->exitText->gameObject()->activeInHierarchy());
    EXPECT_FALSE(rate->notText->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Active(rate->adNode));
    EXPECT_FALSE(Active(rate->adExitNode));
    EXPECT_FALSE(Active(rate->rateNode));
    StepSeconds(2);
    for (const auto& star : rate->starsBtn) EXPECT_FALSE(star);  // no stars looked for
    // The game shown is one of the catalogue's, and a tap on it opens its page.
    EXPECT_FALSE(rate->adNode->transform()->FindDeep("thanks")->gameObject()->activeInHierarchy());
    AppIcon* banner = rate->adNode->transform()->FindDeep("AppIcon")->gameObject()->GetComponent<AppIcon>();
    // The banner arrives some frames later, so the app it shows is read only after this wait.
    ASSERT_TRUE(StepUntil([&] { return banner->lastLoadBanner != nullptr; }));
    ASSERT_TRUE(banner->curApp);
    // The touch area is a sibling of the icon, not its child.
    Tap(banner->transform()->parent()->Find("touchArea"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(banner->curApp->packageName), std::string::npos);

    // Quit ends the app.
    EXPECT_FALSE(app().quitRequested());
    rate->Exit();
    EXPECT_TRUE(app().quitRequested());
}

TEST_F(RatePanelTest, TheBackKeyOnTheMainMenuOpensTheExitFormWithStarsForAPlayerWhoHasNotRated) {
    // The key is pressed with the main menu up and no dialog over it.
    ui->ShowPanel(T::MAIN, false);
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    auto* rate = dynamic_cast<RatePanel*>(ui->GetPanel(T::RATE));
    ASSERT_TRUE(rate && ui->IsActive(T::RATE));
    EXPECT_TRUE(rate->isExit);
    EXPECT_TRUE(Active(rate->adExitNode));
    EXPECT_FALSE(Active(rate->adNode));
    ASSERT_TRUE(rate->starsBtn[0]);
    // Both forms have stars of their own; the path shows they were taken from the node on screen.
    EXPECT_TRUE(rate->starsBtn[0]->transform()->path().find("adExitNode") != std::string::npos);
    // Inside the first star's lit time, from 0.6 to 1.38 s.
    StepSeconds(1.0);
    EXPECT_TRUE(Lit(rate, 0));  // the wave runs here too
}

}  // namespace
