/*
 * Builds each kind of button on the fixture's canvas and checks it in two ways: by reading the
 * parts the factory hands back, and by measuring where those parts land on screen after a frame
 * has run. Pointer input is played at screen points, so a counted click has gone from the point
 * through to the button's listener. Frames have to be stepped before anything is measured or
 * pressed, and timed steps let the press animation reach its end before the scale is compared.
 */
#include <gtest/gtest.h>

#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIPressScale.h"
#include "StyleFixture.h"

namespace {

using Engine::Rect;
using Engine::Vector2;

class UIButtonsTest : public styletest::StyleTest {};

TEST_F(UIButtonsTest, EveryKindIsAMyButtonWithItsFaceCaptionAndPressFeedback) {
    struct Case {
        UIButtons::Kind kind;
        Engine::Color face;
    };
    const Case cases[] = {{UIButtons::Kind::Primary, UIStyle::Palette::primary},
                          {UIButtons::Kind::Secondary, UIStyle::Palette::secondary},
                          {UIButtons::Kind::Reward, UIStyle::Palette::success}};
    for (const auto& c : cases) {
        // The empty braces ask for no size, and the size check below pins what that gives: the
        // standard button width and height.
        auto b = UIButtons::Make(canvas, c.kind, "Play", {}, UIIcons::kPlay);
        ASSERT_NE(b.button, nullptr);
        EXPECT_NE(b.root->gameObject()->GetComponent<UIPressScale>(), nullptr);
        EXPECT_EQ(b.root->gameObject()->name(), "Play");
        EXPECT_EQ(b.root->sizeDelta(), (Vector2{UIStyle::kButtonWidth, UIStyle::kButtonHeight}));
        EXPECT_EQ(b.button->targetGraphic(), b.face);
        EXPECT_EQ(b.face->color(), c.face);
        EXPECT_TRUE(b.face->raycastTarget);
        ASSERT_NE(b.label, nullptr);
        EXPECT_EQ(b.label->text(), "Play");
        EXPECT_EQ(b.label->gameObject()->name(), "Text");
        ASSERT_NE(b.icon, nullptr);
        EXPECT_NE(b.icon->sprite(), nullptr);
        // Icon and caption are centred as one group: icon left of the caption, both inside.
        Step(1);
        const Rect root = OnScreen(b.root), icon = OnScreen(b.icon->transform()),
                   text = OnScreen(b.label->transform());
        EXPECT_LT(icon.x + icon.width, text.x + 0.5f);
        // The icon's left edge and the caption's right edge bound the group, so their mean is its
        // centre. An icon starting at 100 and a caption ending at 300 put it at 200.
        EXPECT_NEAR((icon.x + text.x + text.width) / 2, root.x + root.width / 2, 2.0f);
        EXPECT_TRUE(b.root->Find("lip")) << "a chunky button stands on a lip";
    }
    auto ghost = UIButtons::Ghost(canvas, "Not now");
    EXPECT_FALSE(ghost.root->Find("lip"));
    EXPECT_EQ(ghost.icon, nullptr);
    auto video = UIButtons::Video(canvas, "Free coins");
    ASSERT_NE(video.icon, nullptr);
    EXPECT_EQ(video.face->color(), UIStyle::Palette::success);
}

TEST_F(UIButtonsTest, ATapFiresOnceThroughTheEventSystemAndThePressShrinksAndSpringsBack) {
    auto b = UIButtons::Primary(canvas, "Go");
    int clicks = 0;
    b.button->onClick.AddListener([&] { ++clicks; });
    Step(1);
    const Vector2 p = Centre(b.root);
    Press(p);
    // Has to outlast the shrink, because the next check wants the final scale to within a
    // thousandth.
    StepSeconds(0.15);
    EXPECT_NEAR(b.root->localScale().x, UIStyle::kPressScale, 1e-3f) << "held down";
    EXPECT_EQ(clicks, 0) << "a click is a release";
    Release(p);
    EXPECT_EQ(clicks, 1);
    StepSeconds(0.3);
    EXPECT_NEAR(b.root->localScale().x, 1.0f, 1e-3f);

    // A press that leaves the button before letting go is no click.
    Press(p);
    // The release lands 400 pixels away on both axes. The scale must still return to 1, so the
    // spring back cannot depend on a click having fired.
    Release({p.x + 400, p.y + 400});
    EXPECT_EQ(clicks, 1);
    StepSeconds(0.3);
    EXPECT_NEAR(b.root->localScale().x, 1.0f, 1e-3f);
}

TEST_F(UIButtonsTest, AButtonThatTakesNoInputNeitherFiresNorMoves) {
    auto b = UIButtons::Secondary(canvas, "Skins");
    int clicks = 0;
    b.button->onClick.AddListener([&] { ++clicks; });
    b.button->setInteractable(false);
    Step(1);
    Press(Centre(b.root));
    StepSeconds(0.15);
    // Compared as equal rather than near, since no animation may have touched the scale at all.
    EXPECT_FLOAT_EQ(b.root->localScale().x, 1.0f);
    Release(Centre(b.root));
    EXPECT_EQ(clicks, 0);

    // The same when a group above refuses input (a paused panel).
    b.button->setInteractable(true);
    auto* group = b.root->gameObject()->AddComponent<Engine::CanvasGroup>();
    group->interactable = false;
    Press(Centre(b.root));
    Release(Centre(b.root));
    EXPECT_EQ(clicks, 0);
}

TEST_F(UIButtonsTest, APillIsAsWideAsItsContentAndCaptionsCanChangeAfterwards) {
    auto narrow = UIButtons::Pill(canvas, "X3", UIIcons::kVideo);
    auto wide = UIButtons::Pill(canvas, "12,345,678", UIIcons::kCoin);
    const float nw = narrow.root->sizeDelta().x, ww = wide.root->sizeDelta().x;
    // Short content such as "X3" still gets a width of at least 1.6 times the pill's height; the
    // 0.01 absorbs float rounding.
    EXPECT_GE(nw, UIStyle::kPillHeight * 1.6f - 0.01f);
    EXPECT_GT(ww, nw + 80);
    EXPECT_GT(ww, wide.label->preferredWidth() + wide.icon->rectTransform()->sizeDelta().x);

    auto b = UIButtons::Primary(canvas, "Play", {}, UIIcons::kPlay);
    // Takes the button alone, yet the label handle from the factory must show the new text, so the
    // caption is changed in place.
    UIButtons::SetCaption(b.button, "Play again");
    EXPECT_EQ(b.label->text(), "Play again");
    Step(1);
    const Rect root = OnScreen(b.root), icon = OnScreen(b.icon->transform()),
               text = OnScreen(b.label->transform());
    EXPECT_LT(icon.x + icon.width, text.x + 0.5f) << "the longer caption pushed the icon left";
    EXPECT_NEAR((icon.x + text.x + text.width) / 2, root.x + root.width / 2, 2.0f);
}

TEST_F(UIButtonsTest, CloseAndBackAreRoundIconButtons) {
    MyButton* close = UIButtons::Close(canvas);
    MyButton* back = UIButtons::Back(canvas);
    int closes = 0, backs = 0;
    close->onClick.AddListener([&] { ++closes; });
    back->onClick.AddListener([&] { ++backs; });
    auto* crt = static_cast<Engine::RectTransform*>(close->transform());
    auto* brt = static_cast<Engine::RectTransform*>(back->transform());
    // Set 400 units apart so that each tap can reach one button and the two counters stay
    // independent.
    crt->setAnchoredPosition({-200, 0});
    brt->setAnchoredPosition({200, 0});
    EXPECT_EQ(crt->sizeDelta(), (Vector2{UIStyle::kCloseButtonSize, UIStyle::kCloseButtonSize}));
    EXPECT_EQ(brt->sizeDelta(), (Vector2{UIStyle::kIconButtonSize, UIStyle::kIconButtonSize}));
    Step(1);
    Tap(crt);
    Tap(brt);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(backs, 1);
}

}  // namespace
