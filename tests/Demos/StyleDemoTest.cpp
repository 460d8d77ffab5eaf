/*
 * Checks the style demo's layout and its dialog through real screen positions and pointer input.
 * Elements are found by name below a panel, their world corners are turned into rectangles, and
 * these are compared with the screen size or used as the place to tap. Frames must be stepped
 * after a launch, a resize or a tap, so that entrances and layout have settled before anything is
 * measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "Art/GameArt.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Vector3.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIBase.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Support/TestSupport.h"
#include "demos/Style/StyleDemo.h"

namespace {

using Engine::Rect;

class StyleDemoTest : public rhtest::EngineTest {
protected:
    // Builds the rectangle from two opposite corners: (10, 20) and (110, 70) give x 10, y 20,
    // width 100, height 50. The transform must be a RectTransform, as the cast is not checked.
    static Rect OnScreen(const Engine::Transform* t) {
        Engine::Vector3 c[4];
        static_cast<const Engine::RectTransform*>(t)->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    // Everything `root` shows lies on the screen: texts, buttons and pictures (shadows may spill
    // past an element near the edge, and the header's backdrop runs on up under the status bar).
    void ExpectAllOnScreen(Engine::SceneObject* root, const char* size, int atLeast) {
        const float w = platform().screenWidth(), h = platform().screenHeight();
        int checked = 0;
        auto check = [&](Engine::Component* c) {
            // Hidden or disabled elements are neither measured nor counted.
            if (!c->isActiveAndEnabled()) return;
            const Rect r = OnScreen(c->transform());
            ++checked;
            // Half a unit of slack on each side absorbs rounding in the scaled layout.
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f &&
                        r.y + r.height <= h + 0.5f)
                << size << ": '" << c->gameObject()->name() << "' at " << r.x << "," << r.y << " " << r.width
                << "x" << r.height;
        };
        for (auto* g : root->GetComponentsInChildren<Engine::Graphic>()) {
            const std::string& name = g->gameObject()->name();
            const Engine::SceneObject* parent = g->gameObject()->parentObject();
            if (name == "shadow" || (name == "fill" && parent && parent->name() == "headerBar")) continue;
            check(g);
        }
        for (auto* b : root->GetComponentsInChildren<Engine::Button>()) check(b);
        // The minimum keeps the test from passing on a panel that is empty or has not been built.
        EXPECT_GE(checked, atLeast) << size;
    }
};

TEST_F(StyleDemoTest, TheSheetFitsTheReferenceScreenAndAWideWindowWithItsColumnCentred) {
    GameArt::Register();
    StyleDemo::Launch();
    struct Case {
        int w, h;
        const char* name;
    };
    for (const Case c :
         {Case{720, 1280, "720x1280"}, Case{1920, 1080, "1920x1080"}, Case{1080, 2340, "1080x2340"}}) {
        // The demo is launched once and resized in place, so the open sheet must lay itself out
        // anew for each size.
        platform().setScreenSize(c.w, c.h);
        StepSeconds(1.5);  // past the entrances
        UIBase* sheet = UIManager::Instance()->GetPanel(StyleDemo::kSheetType);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(UIManager::Instance()->IsActive(StyleDemo::kSheetType));
        ExpectAllOnScreen(sheet->gameObject(), c.name, 200);
        const Rect column = OnScreen(sheet->transform()->FindDeep("column"));
        // The smaller ratio decides, so the whole reference area fits; in a wide window that is
        // usually the height. The column width follows this scale, while its centre stays at half
        // the screen: 960 for a width of 1920.
        const float scale = std::min(c.w / UIStyle::kReferenceWidth, c.h / UIStyle::kReferenceHeight);
        EXPECT_NEAR(column.width, UIStyle::kColumnWidth * scale, 0.5f) << c.name;
        EXPECT_NEAR(column.x + column.width / 2, c.w / 2.0f, 0.5f) << c.name;
    }
}

TEST_F(StyleDemoTest, TheRateButtonOpensTheDialogAndItsCloseButtonClosesIt) {
    GameArt::Register();
    StyleDemo::Launch();
    StepSeconds(1.5);
    UIManager* ui = UIManager::Instance();
    auto tap = [&](Engine::Transform* t) {
        // The position is read at the moment of the tap, after any entrance has moved the element
        // into place.
        const Rect r = OnScreen(t);
        const Engine::Vector2 p{r.x + r.width / 2, r.y + r.height / 2};
        platform().InjectPointer(Engine::InputEvent::Type::PointerDown, p);
        Step(1);
        platform().InjectPointer(Engine::InputEvent::Type::PointerUp, p);
        Step(1);
    };
    Engine::Transform* rate = ui->GetPanel(StyleDemo::kSheetType)->transform()->FindDeep("Rate");
    ASSERT_NE(rate, nullptr);
    tap(rate);
    StepSeconds(0.5);
    ASSERT_TRUE(ui->IsActive(StyleDemo::kDialogType));
    // The dialog holds far fewer elements than the sheet, so a count of six is enough here.
    ExpectAllOnScreen(ui->GetPanel(StyleDemo::kDialogType)->gameObject(), "dialog", 6);
    tap(ui->GetPanel(StyleDemo::kDialogType)->transform()->FindDeep("closeBtn"));
    StepSeconds(0.5);
    EXPECT_FALSE(ui->IsActive(StyleDemo::kDialogType));
}

}  // namespace
