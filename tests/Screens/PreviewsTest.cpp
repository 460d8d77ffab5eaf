/*
 * Opens three dialogs by preview name and checks the state each comes up in. The fixture registers
 * the previews once the base set-up is done, since the tests look them up by name. A test then
 * opens one and steps frames before it looks at the panel.
 */
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "Panel/ScreenPreviews.h"
#include "Profile/PlayerLocalData.h"

using namespace dialogtest;

namespace {

// `--show RATE`, `--show MOREGAME` and `--show PROTOCOL` open their dialogs as the game would.
class PreviewsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        RatePanel::RegisterPreview();
        MoreGamePanel::RegisterPreview();
        ProtocolPanel::RegisterPreview();
    }
};

TEST_F(PreviewsTest, RateShowsTheRateForm) {
    ASSERT_EQ(ScreenPreviews::Open("RATE", app()), "");
    Step();
    auto* rate = dynamic_cast<RatePanel*>(ui->GetPanel(T::RATE));
    ASSERT_TRUE(rate && ui->IsActive(T::RATE));
    EXPECT_FALSE(rate->isExit);
}

TEST_F(PreviewsTest, MoreGamesOpensOnceTheCatalogueIsInWithEveryApp) {
    PromoManager* promo = Make(promotest::BuildServer());
    ASSERT_EQ(ScreenPreviews::Open("MOREGAME", app()), "");
    // The dialog is not up as soon as Open returns: it waits for the catalogue, so the test polls
    // instead of counting frames.
    ASSERT_TRUE(StepUntil([&] { return ui->IsActive(T::MOREGAME); }));
    EXPECT_TRUE(promo->catalogueFetched());
    Step();
    EXPECT_EQ(dynamic_cast<MoreGamePanel*>(ui->GetPanel(T::MOREGAME))->appList.size(), 7u);
}

TEST_F(PreviewsTest, TheProtocolShowsEvenToAPlayerWhoAcceptedAndLeavesTheAcceptanceAlone) {
    // A player who accepted would normally never see this dialog, so the preview has to get past
    // that without clearing the flag.
    PlayerLocalData::SetAcceptProctol(1);
    ASSERT_EQ(ScreenPreviews::Check("PROTOCOL"), "");
    ASSERT_EQ(ScreenPreviews::Open("PROTOCOL", app()), "");
    auto* panel = ui->gameObject()->GetComponentInChildren<ProtocolPanel>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->gameObject()->activeInHierarchy());
    EXPECT_FALSE(panel->closeBtn->activeSelf());  // the decline button still waits
    // Just past the 2.5 s the decline button stays hidden.
    StepSeconds(2.6);
    EXPECT_TRUE(panel->closeBtn->activeSelf());
    EXPECT_TRUE(PlayerLocalData::IsAcceptProctol());
}

}  // namespace
