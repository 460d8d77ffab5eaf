/*
 * Runs the panels demo as a player would: it waits until the menu, the dialog and the toast are
 * up, then closes the dialog by its button and the menu by the Escape key. Input goes through the
 * headless platform and takes effect as frames are stepped.
 */
#include <gtest/gtest.h>

#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIBase.h"
#include "Support/TestSupport.h"
#include "demos/Panels/PanelsDemo.h"

namespace {

using T = UIManager::UIType;

class PanelsDemoTest : public rhtest::EngineTest {
protected:
    // Presses and releases the pointer over an element's centre.
    void Click(Engine::Transform* t) {
        // Corners 0 and 2 are diagonal opposites, so their average is the centre: x values of 100
        // and 300 give 200.
        Engine::Vector3 c[4];
        static_cast<Engine::RectTransform*>(t)->GetWorldCorners(c);
        const Engine::Vector2 p{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        platform().InjectPointer(Engine::InputEvent::Type::PointerDown, p);
        // Press and release fall in separate frames.
        Step(1);
        platform().InjectPointer(Engine::InputEvent::Type::PointerUp, p);
        Step(1);
    }
};

TEST_F(PanelsDemoTest, OpensAPanelStacksADialogShowsAToastAndAnswersItsButtons) {
    PanelsDemo::Launch();
    StepSeconds(2.0);
    UIManager* ui = UIManager::Instance();
    EXPECT_TRUE(ui->IsActive(PanelsDemo::kMenuType));
    EXPECT_TRUE(ui->IsActive(PanelsDemo::kDialogType));
    EXPECT_TRUE(ui->IsActive(T::TIP));
    // The toast is active but does not count in the stack, which holds the menu and the dialog.
    ASSERT_EQ(ui->PanelStack().size(), 2u);

    UIBase* dialog = ui->GetPanel(PanelsDemo::kDialogType);
    Engine::Transform* ok = dialog->transform()->FindDeep("OK");
    ASSERT_NE(ok, nullptr);
    Click(ok);
    StepSeconds(0.5);
    EXPECT_FALSE(ui->IsActive(PanelsDemo::kDialogType));
    EXPECT_EQ(ui->PanelStack().size(), 1u);

    platform().InjectKeyPress(Engine::KeyCode::Escape);
    StepSeconds(0.5);
    EXPECT_FALSE(ui->IsActive(PanelsDemo::kMenuType));
    EXPECT_TRUE(ui->PanelStack().empty());
}

}  // namespace
