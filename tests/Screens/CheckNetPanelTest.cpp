/*
 * Checks the no-connection panel twice over: opened by hand, for its button and spinner, and
 * raised by the ad controller's network watch. The second test replaces the connectivity check
 * with one whose answer it can switch while time is stepped.
 */
#include <gtest/gtest.h>

#include "Ads/AdController.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Button.h"
#include "Panel/UIManager.h"
#include "Screens/CheckNetPanel.h"
#include "Support/TestSupport.h"

namespace {

class CheckNetPanelTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CheckNetPanel::RegisterTemplate();
        ui = UIManager::Instance();
    }
    void TearDown() override {
        // The replaced check captures a local of its test, so it must not outlive it.
        AdController::SetConnectivityCheck(nullptr);
        EngineTest::TearDown();
    }
    UIManager* ui = nullptr;
};

TEST_F(CheckNetPanelTest, EveryOpeningShowsTheButtonAndTheButtonGivesWayToTheSpinner) {
    auto* panel = dynamic_cast<CheckNetPanel*>(ui->ShowPanel(UIManager::UIType::CHECKNET, false));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->btnOk->activeSelf());
    EXPECT_FALSE(panel->loadingIcon->activeSelf());
    panel->btnOk->GetComponent<Engine::Button>()->onClick.Invoke();
    EXPECT_FALSE(panel->btnOk->activeSelf());
    EXPECT_TRUE(panel->loadingIcon->activeSelf());
    ui->HidePanel(UIManager::UIType::CHECKNET, false);
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::CHECKNET));
    // The same `panel` pointer is read after reopening, so the state has to be reset on showing
    // and not just on creation.
    ui->ShowPanel(UIManager::UIType::CHECKNET, false);
    EXPECT_TRUE(panel->btnOk->activeSelf());
    EXPECT_FALSE(panel->loadingIcon->activeSelf());
}

TEST_F(CheckNetPanelTest, TheNetworkWatchPutsItUpAfterThreeFailedChecksEvenWhenChecksAnswerAtOnce) {
    bool connected = false;
    AdController::SetConnectivityCheck([&connected](std::function<void(bool)> done) -> Engine::Routine {
        // Answers before the routine ever suspends, the case where a watch that expects a later
        // answer could miscount.
        done(connected);
        co_return;
    });
    auto* controller = Engine::SceneObject::Create("Shell")->AddComponent<AdController>();
    AdController::SetInstance(controller);
    controller->Init();
    // Three failures at ten-second spacing fall due at 30 s: nothing at 29, up by 30.5. One good
    // answer then takes the panel down within another 10.5 s.
    StepSeconds(29.0);
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::CHECKNET));
    StepSeconds(1.5);
    EXPECT_TRUE(ui->IsActive(UIManager::UIType::CHECKNET));
    connected = true;
    StepSeconds(10.5);
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::CHECKNET));
}

}  // namespace
