/*
 * Checks how canvases scale, order, place and clip what they draw. The scale arithmetic runs on a
 * bare scaler with no scene behind it. The remaining tests build a hierarchy through the UITest
 * fixture, then either rebuild the draw list by hand and read its vertices, or run frames and read
 * world corners. Where a canvas is made with scaling, expected pixels follow from a 540x960 screen
 * and a 720x1280 design size: 540 / 720 gives 0.75 pixels per canvas unit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Core/App.h"
#include "Engine/Render/Camera.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/SafeArea.h"
#include "Engine/UI/UISystem.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// One row of the scale table. The expected factor is in screen pixels per canvas unit, and match
// runs from 0 (width decides) to 1 (height decides).
struct ScalerCase {
    const char* name;
    Vector2 screen;
    CanvasScaler::ScreenMatchMode mode;
    float match;
    float expected;
};

TEST(CanvasScalerMath, ScaleFactorForScreenAndMatchMode) {
    using M = CanvasScaler::ScreenMatchMode;
    // Each expectation comes from two ratios, screen width over 720 and screen height over 1280.
    // For 1080x2340 these are 1.5 and about 1.828, and a match of 0.5 gives sqrt(1.5 * 1.828),
    // about 1.656. For 1536x2048 they are about 2.133 and 1.6: Expand takes the smaller so the
    // whole design fits, Shrink the larger.
    const ScalerCase cases[] = {
        {"design size", {720, 1280}, M::MatchWidthOrHeight, 0.0f, 1.0f},
        {"half size, width", {360, 640}, M::MatchWidthOrHeight, 0.0f, 0.5f},
        {"tall phone, width", {1080, 2340}, M::MatchWidthOrHeight, 0.0f, 1.5f},
        {"tall phone, height", {1080, 2340}, M::MatchWidthOrHeight, 1.0f, 2340.0f / 1280.0f},
        {"tall phone, halfway (geometric mean)",
         {1080, 2340},
         M::MatchWidthOrHeight,
         0.5f,
         std::sqrt(1.5f * 2340.0f / 1280.0f)},
        {"wide tablet, expand", {1536, 2048}, M::Expand, 0.0f, 1.6f},
        {"wide tablet, shrink", {1536, 2048}, M::Shrink, 0.0f, 1536.0f / 720.0f},
        {"match beyond 1 clamps", {1080, 2340}, M::MatchWidthOrHeight, 3.0f, 2340.0f / 1280.0f},
    };
    CanvasScaler s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScaleFactor(c.screen), c.expected, 1e-4f);
    }
    // In constant pixel size mode the screen plays no part, so the configured factor comes back
    // unchanged.
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 2.0f;
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({100, 100}), 2.0f);
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    // A zero design width would put a division by zero into the width ratio; the scaler answers
    // with a neutral factor of 1.
    s.referenceResolution = {0, 1280};
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({100, 100}), 1.0f);  // a broken design size does not explode
}

class CanvasTest : public UITest {
protected:
    Image* Box(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, Color c) {
        auto* img = Make<Image>(name, parent, pos, size);
        img->setColor(c);
        return img;
    }
    // Rebuilds by hand, so changes to the hierarchy or to colours show up without running a frame.
    const UIDrawList& Draw() {
        auto& ui = App::Current().GetSystem<UISystem>();
        ui.Rebuild();
        return ui.CurrentDrawList();
    }
    // Vertex colours of the frame in draw order, one per triangle.
    std::vector<Color> TriangleColours() {
        // A plain box is two triangles, six vertices, so in the result the first box sits at index
        // 0, the second at 2 and the third at 4.
        std::vector<Color> out;
        for (auto& cmd : Draw().commands)
            for (size_t i = 0; i < cmd.vertices.size(); i += 3) out.push_back(cmd.vertices[i].color);
        return out;
    }
};

TEST_F(CanvasTest, ScreenResizeRescalesTheCanvas) {
    Canvas* canvas = MakeCanvas("Canvas", true);
    // Anchored to the full width of the top edge with its pivot there, 100 units high, so its
    // corners reveal both the canvas width and the scale.
    auto* bar = MakeRect("bar", canvas->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
    platform().setScreenSize(1080, 2340);
    Step();
    EXPECT_NEAR(canvas->scaleFactor(), 1.5f, 1e-5f);
    // The canvas keeps the screen's shape in its own units: 2340 px / 1.5 = 1560 units high.
    EXPECT_NEAR(canvas->rectTransform()->rect().height, 1560, 1e-2f);
    Vector3 c[4];
    bar->GetWorldCorners(c);
    EXPECT_NEAR(c[1].y, 2340, 1e-2f);
    // Corners run from bottom left through top left and top right to bottom right. The bar's 100
    // units become 150 px, so its lower edge lies 150 px under the top of the screen.
    EXPECT_NEAR(c[0].y, 2340 - 150, 1e-2f);
    EXPECT_NEAR(c[3].x, 1080, 1e-2f);
}

TEST_F(CanvasTest, LaterSiblingsDrawOverEarlierOnes) {
    Canvas* canvas = MakeCanvas();
    auto* a = Box("a", canvas->transform(), {0, 0}, {100, 100}, Color::red());
    auto* b = Box("b", canvas->transform(), {0, 0}, {100, 100}, Color::green());
    Box("b-child", b->transform(), {0, 0}, {10, 10}, Color::blue());
    auto cols = TriangleColours();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0], Color::red());
    EXPECT_EQ(cols[2], Color::green());
    EXPECT_EQ(cols[4], Color::blue());
    // Moving a behind b also puts it after b's child, because a subtree is drawn as a whole before
    // the next sibling starts.
    a->transform()->SetAsLastSibling();
    cols = TriangleColours();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0], Color::green());
    EXPECT_EQ(cols[2], Color::blue());
    EXPECT_EQ(cols[4], Color::red());
}

TEST_F(CanvasTest, CanvasesDrawBySortingOrderAndDisabledOnesNotAtAll) {
    Canvas* top = MakeCanvas("top");
    top->sortingOrder = 5;
    Box("t", top->transform(), {0, 0}, {10, 10}, Color::red());
    Canvas* low = MakeCanvas("low");
    Box("l", low->transform(), {0, 0}, {10, 10}, Color::green());
    // A nested canvas that sorts on its own goes above both.
    auto* nestedObj =
        MakeRect("nested", low->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {})->gameObject();
    auto* nested = nestedObj->AddComponent<Canvas>();
    // Without this flag the nested canvas would not sort by its own order of 9 but stay with its
    // parent.
    nested->overrideSorting = true;
    nested->sortingOrder = 9;
    Box("n", nestedObj->transform(), {0, 0}, {10, 10}, Color::blue());
    auto cols = TriangleColours();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0], Color::green());
    EXPECT_EQ(cols[2], Color::red());
    EXPECT_EQ(cols[4], Color::blue());

    // The nested canvas is switched off by itself while its parent stays enabled, so just the
    // green box of the low canvas is left: one quad, two triangles.
    top->setEnabled(false);
    nested->setEnabled(false);
    cols = TriangleColours();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0], Color::green());
}

TEST_F(CanvasTest, QuadsLandInScreenPixelsWithGroupAlphaAndTint) {
    Canvas* canvas = MakeCanvas("Canvas", true);
    auto* groupObj =
        MakeRect("group", canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {})->gameObject();
    auto* group = groupObj->AddComponent<CanvasGroup>();
    group->setAlpha(0.5f);
    auto* img = Box("img", groupObj->transform(), {100, 0}, {200, 40}, Color(1, 1, 1, 0.8f));
    // A duration of 0 applies the tint at once, so no frame has to run before the draw list is
    // read.
    img->CrossFadeColor(Color(0.5f, 0.5f, 0.5f, 1), 0, true, true);
    const auto& list = Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& v = list.commands[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (auto& p : v) {
        x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y), y1 = std::max(y1, p.position.y);
    }
    // The box centre is 100 units right of the middle, 100 * 0.75 = 75 px. Its 200x40 units become
    // 150x30 px, so it reaches 75 px to either side and 15 px up and down.
    EXPECT_NEAR(x0, 270 + 75 - 75, 1e-3f);
    EXPECT_NEAR(x1, 270 + 75 + 75, 1e-3f);
    EXPECT_NEAR(y0, 480 - 15, 1e-3f);
    EXPECT_NEAR(y1, 480 + 15, 1e-3f);
    EXPECT_NEAR(v[0].color.r, 0.5f, 1e-5f);
    // Three factors meet in the vertex colour: the graphic's own alpha 0.8, the tint's alpha 1 and
    // the group's 0.5, which makes 0.4.
    EXPECT_NEAR(v[0].color.a, 0.8f * 0.5f, 1e-5f);
    // A fully transparent group yields no commands at all, rather than quads with zero alpha.
    group->setAlpha(0);
    EXPECT_TRUE(Draw().commands.empty());
}

TEST_F(CanvasTest, FadeAndColourTweensDriveGraphicsAndGroups) {
    Canvas* canvas = MakeCanvas();
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    auto* img = Box("img", canvas->transform(), {0, 0}, {10, 10}, Color::white());
    Tween::DOFade(group, 0.0f, 0.2f);
    Tween::DOColor(img, Color(1, 0, 0, 0.5f), 0.2f);
    StepSeconds(0.1);
    // Halfway through the fade only the open range is checked, so the test does not depend on the
    // easing curve.
    EXPECT_GT(group->alpha(), 0.0f);
    EXPECT_LT(group->alpha(), 1.0f);
    // This brings the total to about 0.3 s, past the 0.2 s duration, so both tweens have landed on
    // their exact end values.
    StepSeconds(0.2);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_EQ(img->color(), Color(1, 0, 0, 0.5f));
    EXPECT_TRUE(Draw().commands.empty());  // the group hides it
}

TEST_F(CanvasTest, CameraCanvasDrawsWhereAnOverlayWould) {
    auto* cam = SceneObject::Create("UICamera")->AddComponent<Camera>();
    cam->transform()->setPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas("Canvas", true);
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->setWorldCamera(cam);
    Box("img", canvas->transform(), {100, 0}, {200, 40}, Color::white());
    const auto& list = Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    float x0 = 1e9f, x1 = -1e9f;
    for (auto& p : list.commands[0].vertices)
        x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
    // The same box on an overlay canvas spans 270 + 75 - 75 to 270 + 75 + 75. Drawing through a
    // camera has to give the same pixels.
    EXPECT_NEAR(x0, 270, 1e-2f);
    EXPECT_NEAR(x1, 420, 1e-2f);
}

TEST_F(CanvasTest, MasksClipAndCullWhatLiesOutside) {
    Canvas* canvas = MakeCanvas();
    auto* view = Make<RectMask2D>("view", canvas->transform(), {0, 0}, {100, 100});
    Box("inside", view->transform(), {0, 0}, {50, 50}, Color::red());
    // Spans 275 to 325 px above the centre while the mask ends at 50, so it lies wholly outside
    // and is dropped instead of being clipped.
    Box("outside", view->transform(), {0, 300}, {50, 50}, Color::green());
    auto& ui = App::Current().GetSystem<UISystem>();
    ui.Rebuild();
    const auto& list = ui.CurrentDrawList();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_TRUE(list.commands[0].clip);
    // This canvas is unscaled, so the 100 px mask around the centre starts at 270 - 50 = 220.
    EXPECT_NEAR(list.commands[0].clipRect.x, 220, 1e-3f);
    EXPECT_NEAR(list.commands[0].clipRect.width, 100, 1e-3f);
    EXPECT_EQ(list.commands[0].vertices.size(), 6u);
    EXPECT_EQ(ui.lastStats().culled, 1);
}

TEST_F(CanvasTest, SafeAreaKeepsItsRectangleOnTheSafePart) {
    // The rectangle is x, y, width, height in pixels from the bottom left: y runs from 40 to 900
    // on a screen 960 high.
    platform().setSafeArea({0, 40, 540, 860});  // a notch at the top, a bar at the bottom
    Canvas* canvas = MakeCanvas("Canvas", true);
    auto* safe = MakeRect("safe", canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    safe->gameObject()->AddComponent<SafeArea>();
    // The component fits its rectangle while a frame runs, so the corners are read only after a
    // step.
    Step();
    Vector3 c[4];
    safe->GetWorldCorners(c);
    EXPECT_NEAR(c[0].y, 40, 1e-2f);
    EXPECT_NEAR(c[1].y, 900, 1e-2f);
    EXPECT_NEAR(c[0].x, 0, 1e-2f);
    EXPECT_NEAR(c[2].x, 540, 1e-2f);
}

}  // namespace
