/*
 * Checks the layout helpers behind dialogs, screens, list rows, stacks, labels and icons. The
 * dialog and screen tests build their object once, then resize the window through a table of
 * shapes and measure the same parts again, so they also prove that the layout follows a resize.
 * Sizes written in canvas units are multiplied by the current scale before being compared with
 * pixels. The row and stack tests use plain numbers instead, which relies on the fixture's
 * starting window being 720 by 1280 at one pixel per unit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Art/RunArtwork.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Font.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/SafeArea.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBase.h"
#include "Panel/UIKit.h"
#include "Panel/UIStack.h"
#include "StyleFixture.h"

namespace {

using Engine::Rect;
using Engine::RectTransform;
using Engine::Vector2;

// A window size in pixels, with a name that is printed when a check fails for it.
struct ScreenCase {
    const char* name;
    int w, h;
};
// The reference phone, a wide desktop window, a tall phone, a tablet.
const ScreenCase kScreens[] = {
    {"reference 720x1280", 720, 1280},
    {"desktop 1920x1080", 1920, 1080},
    {"tall phone 1080x2340", 1080, 2340},
    {"tablet 1536x2048", 1536, 2048},
};

class UIKitTest : public styletest::StyleTest {};

TEST_F(UIKitTest, TheCanvasKeepsTheWholeReferenceAreaOnEveryScreen) {
    for (const auto& s : kScreens) {
        Resize(s.w, s.h);
        // The smaller ratio wins, so the reference area fits both ways. For 1920x1080 against
        // 720x1280 the ratios are about 2.67 and 0.84, and at 0.84 the canvas is about 2276 by
        // 1280 units. For 1080x2340 the width decides with 1.5, giving 720 by 1560.
        const float expected = std::min(s.w / UIStyle::kReferenceWidth, s.h / UIStyle::kReferenceHeight);
        EXPECT_NEAR(Scale(), expected, 1e-4f) << s.name;
        // The canvas in its own units is never smaller than the reference in either direction.
        const Rect r = static_cast<RectTransform*>(canvas)->rect();
        EXPECT_GE(r.width, UIStyle::kReferenceWidth - 0.5f) << s.name;
        EXPECT_GE(r.height, UIStyle::kReferenceHeight - 0.5f) << s.name;
    }
}

TEST_F(UIKitTest, ADialogIsAFullScreenDimmerUnderACentredCappedCardWithTitleCloseAndBody) {
    // A width of 900 is asked for so that the card runs into its limit, which the width check
    // below expects.
    auto d = UIKit::Dialog(canvas, "TestDialog", {900, 500}, "Settings");
    auto* panel = d.root->gameObject()->AddComponent<UIBase>();
    // Hands the panel its card and canvas group, so the component has to be added first and the
    // fields read afterwards.
    d.Wire(panel);
    EXPECT_EQ(panel->bgform.get(), d.card);
    EXPECT_EQ(panel->canvasGroup.get(), d.group);
    ASSERT_NE(d.title, nullptr);
    EXPECT_EQ(d.title->text(), "Settings");
    ASSERT_NE(d.close, nullptr);
    // The card keeps to the widest a dialog may be, whatever was asked.
    EXPECT_FLOAT_EQ(d.card->sizeDelta().x, UIStyle::kCardMaxWidth);
    EXPECT_TRUE(d.dimmer->raycastTarget);

    for (const auto& s : kScreens) {
        Resize(s.w, s.h);
        const Rect screen{0, 0, float(s.w), float(s.h)};
        const Rect dim = OnScreen(d.dimmer->transform());
        EXPECT_NEAR(dim.width, screen.width, 0.5f) << s.name;
        EXPECT_NEAR(dim.height, screen.height, 0.5f) << s.name;
        const Rect card = OnScreen(d.card);
        EXPECT_TRUE(Inside(card)) << s.name;
        EXPECT_NEAR(card.x + card.width / 2, s.w / 2.0f, 0.5f) << s.name;
        EXPECT_NEAR(card.y + card.height / 2, s.h / 2.0f, 0.5f) << s.name;
        // The card's width is fixed in canvas units, so on screen it grows and shrinks with the
        // scale and not with the window's width.
        EXPECT_NEAR(card.width, UIStyle::kCardMaxWidth * Scale(), 0.5f) << s.name;
        // Close button in the card's top-right corner; title and body inside the card.
        const Rect close = OnScreen(d.close->transform());
        // Screen y grows upwards, so the top-right corner means greater than the card's centre on
        // both axes.
        EXPECT_GT(close.x, card.x + card.width / 2) << s.name;
        EXPECT_GT(close.y, card.y + card.height / 2) << s.name;
        EXPECT_LE(close.x + close.width, card.x + card.width + 0.5f) << s.name;
        EXPECT_LE(close.y + close.height, card.y + card.height + 0.5f) << s.name;
        const Rect title = OnScreen(d.title->transform());
        const Rect body = OnScreen(d.body);
        EXPECT_LE(body.y + body.height, title.y + 0.5f) << s.name;  // the body starts under the title
        EXPECT_GE(body.x, card.x) << s.name;
        EXPECT_LE(body.x + body.width, card.x + card.width) << s.name;
        EXPECT_LT(title.x + title.width, close.x + 0.5f) << s.name;  // the title stays clear of the close
    }
}

TEST_F(UIKitTest, AScreenHasABackdropOverEverythingAndASafeCentredColumn) {
    auto sc = UIKit::Screen(canvas, "TestScreen");
    ASSERT_NE(sc.backdrop, nullptr);
    ASSERT_NE(sc.safe->gameObject()->GetComponent<Engine::SafeArea>(), nullptr);
    auto* panel = sc.root->gameObject()->AddComponent<UIBase>();
    sc.Wire(panel);
    // The dialog's Wire fills this field with its card; a screen's Wire must leave it empty while
    // still setting the canvas group.
    EXPECT_FALSE(panel->bgform) << "a screen fades; it has no card to pop";
    EXPECT_EQ(panel->canvasGroup.get(), sc.group);
    auto header = UIKit::HeaderBar(sc, "Songs");
    ASSERT_NE(header.back, nullptr);

    for (const auto& s : kScreens) {
        Resize(s.w, s.h);
        const Rect bg = OnScreen(sc.backdrop->transform());
        EXPECT_NEAR(bg.width, s.w, 0.5f) << s.name;
        EXPECT_NEAR(bg.height, s.h, 0.5f) << s.name;
        const Rect col = OnScreen(sc.column);
        EXPECT_TRUE(Inside(col)) << s.name;
        EXPECT_NEAR(col.width, UIStyle::kColumnWidth * Scale(), 0.5f) << s.name;
        EXPECT_NEAR(col.x + col.width / 2, s.w / 2.0f, 0.5f) << s.name;
        EXPECT_NEAR(col.height, s.h, 0.5f) << s.name;
        // The bar's strip runs the screen's width; its content keeps to the column.
        const Rect strip = OnScreen(header.strip);
        EXPECT_NEAR(strip.width, s.w, 0.5f) << s.name;
        // The strip's top edge is compared with the window height because y is counted from the
        // bottom. With no notch, the bar touches the top of the window.
        EXPECT_NEAR(strip.y + strip.height, s.h, 0.5f) << s.name;
        EXPECT_NEAR(strip.height, UIStyle::kHeaderHeight * Scale(), 0.5f) << s.name;
        const Rect back = OnScreen(header.back->transform());
        EXPECT_GE(back.x, col.x) << s.name;
        EXPECT_TRUE(Inside(back)) << s.name;
        const Rect right = OnScreen(header.right);
        EXPECT_LE(right.x + right.width, col.x + col.width + 0.5f) << s.name;
        // The title is centred on the screen itself and not in the gap between the back button and
        // the right-hand slot, so their widths cannot shift it.
        EXPECT_NEAR(Centre(header.title->transform()).x, s.w / 2.0f, 0.5f) << s.name;
    }

    // A notch: the column and the bar stay below it.
    Resize(1080, 2340);
    // The safe area runs from the bottom up to 2240, which leaves the top 100 of 2340 pixels to
    // the notch. The two checks below allow half a pixel over that line.
    platform().setSafeArea({0, 0, 1080, 2240});
    Step(2);
    EXPECT_LE(OnScreen(header.strip).y + OnScreen(header.strip).height, 2240.5f);
    EXPECT_LE(OnScreen(sc.column).y + OnScreen(sc.column).height, 2240.5f);
}

TEST_F(UIKitTest, AListRowHasItsPartsInsideItAndATextColumnBesideTheCover) {
    auto* list = UIKit::Stretch("list", canvas);
    // The row's top lies 100 below the list's top and 32 is left free on each side. In a 720 by
    // 1280 window that makes it 656 wide with its top edge at 1180.
    auto row = UIKit::ListRow(list, "row", -100, UIStyle::kRowHeight, 32);
    row.title->setText("Midnight Ferry");
    Step(1);
    const Rect r = OnScreen(row.root);
    EXPECT_NEAR(r.height, UIStyle::kRowHeight, 0.5f);
    EXPECT_NEAR(r.width, 720 - 64, 0.5f);
    EXPECT_NEAR(r.y + r.height, 1280 - 100, 0.5f);
    const Rect thumb = OnScreen(row.thumb->transform());
    EXPECT_NEAR(thumb.width, thumb.height, 0.01f) << "a square cover";
    // The casts bring the five parts to one pointer type, which a braced list in a range loop
    // needs for its type to be deduced.
    for (auto* t :
         {row.thumb->transform(), row.title->transform(), row.subtitle->transform(),
          static_cast<Engine::Transform*>(row.trailing), static_cast<Engine::Transform*>(row.info)}) {
        const Rect p = OnScreen(t);
        EXPECT_GE(p.x, r.x - 0.5f) << t->gameObject()->name();
        EXPECT_LE(p.x + p.width, r.x + r.width + 0.5f) << t->gameObject()->name();
        EXPECT_GE(p.y, r.y - 0.5f) << t->gameObject()->name();
        EXPECT_LE(p.y + p.height, r.y + r.height + 0.5f) << t->gameObject()->name();
    }
    EXPECT_GT(OnScreen(row.title->transform()).x, thumb.x + thumb.width);
    // The title's right edge may at most touch the trailing slot, so a long title cannot run under
    // what is placed there.
    EXPECT_LT(OnScreen(row.title->transform()).x + OnScreen(row.title->transform()).width,
              OnScreen(row.trailing).x + 0.5f);
}

TEST_F(UIKitTest, AStackLaysElementsTopDownWithItsGap) {
    auto* col = UIKit::Stretch("col", canvas);
    // Starts 100 below the top with a gap of 10. Element a takes 100 to 150 and b takes 160 to
    // 240.
    UIStack stack(col, 100, 10);
    auto* a = stack.Next("a", 50);
    auto* b = UIKit::Node("b", col, {0.5f, 0.5f}, {}, {200, 80});
    b->setPivot({0, 0});  // the pivot does not change where the element goes
    stack.Place(b, 0, 40);
    // A skip is followed by a gap just as an element is: b ends at 240, the gap leads to 250, the
    // skip to 280 and another gap to 290, where c begins.
    stack.Skip(30);
    auto* c = stack.Next("c", 20);
    // The sum is 310, the bottom edge of c, so no gap is counted after the last element.
    EXPECT_FLOAT_EQ(stack.used(), 100 + 50 + 10 + 80 + 10 + 30 + 10 + 20);
    Step(1);
    EXPECT_NEAR(OnScreen(a).y + OnScreen(a).height, 1280 - 100, 0.01f);
    EXPECT_NEAR(OnScreen(b).y + OnScreen(b).height, 1280 - 160, 0.01f);
    // The 40 given to Place moves the element sideways from the middle, from 360 to 400, although
    // its pivot is in a corner.
    EXPECT_NEAR(Centre(b).x, 360 + 40, 0.01f);
    EXPECT_NEAR(OnScreen(c).y + OnScreen(c).height, 1280 - 290, 0.01f);
    EXPECT_NEAR(OnScreen(c).width, 720, 0.01f);
}

TEST_F(UIKitTest, LabelsTakeTheirStylesFaceAndSizeAndFitOneLineOfTheirText) {
    auto* shortLabel = UIKit::Label(canvas, "a", "Hi", TextStyle::Body);
    auto* longLabel = UIKit::Label(canvas, "b", "A much longer line of text", TextStyle::Body);
    EXPECT_GT(longLabel->rectTransform()->sizeDelta().x, shortLabel->rectTransform()->sizeDelta().x * 3);
    EXPECT_GE(longLabel->rectTransform()->sizeDelta().x, longLabel->preferredWidth());
    // A label that caught raycasts would take the taps meant for the button it lies on.
    EXPECT_FALSE(longLabel->raycastTarget);
    struct Case {
        TextStyle style;
        int size;
        bool bold;
    };
    const Case cases[] = {
        {TextStyle::Title, UIStyle::kTitleSize, true},   {TextStyle::Heading, UIStyle::kHeadingSize, true},
        {TextStyle::Body, UIStyle::kBodySize, false},    {TextStyle::Caption, UIStyle::kCaptionSize, false},
        {TextStyle::Number, UIStyle::kNumberSize, true}, {TextStyle::Button, UIStyle::kButtonSize, true},
        {TextStyle::Badge, UIStyle::kBadgeSize, true}};
    for (const auto& c : cases) {
        auto* t = UIKit::Label(canvas, "t", "x", c.style);
        EXPECT_EQ(t->fontSize(), c.size);
        ASSERT_NE(t->font(), nullptr);
        // The weight is told by the font's name alone, so a renamed font asset fails here even
        // when it looks the same.
        EXPECT_EQ(t->font()->name().find("Bold") != std::string::npos, c.bold) << t->font()->name();
    }
}

TEST_F(UIKitTest, AMissingIconShowsNothingRatherThanAPlainRectangle) {
    auto* missing = UIKit::Icon(canvas, "x", "Pictures/UI/icon_nothing_here", 48);
    EXPECT_EQ(missing->sprite(), nullptr);
    // An image with no sprite would still be drawn as a rectangle in its colour, so alpha 0 is
    // what keeps a missing icon out of sight.
    EXPECT_FLOAT_EQ(missing->color().a, 0.0f);
    auto* coin = UIKit::Icon(canvas, "coin", UIIcons::kCoin, 48);
    ASSERT_NE(coin->sprite(), nullptr);
    EXPECT_FLOAT_EQ(coin->rectTransform()->sizeDelta().x, 48);
}

TEST_F(UIKitTest, ThePalettesTrackColoursAreTheTilesOwn) {
    // The order matters: the position in this array is the colour index passed to TileColor, so 0
    // must be blue, 1 red and 2 yellow.
    const Engine::Color track[3] = {UIStyle::Palette::trackBlue, UIStyle::Palette::trackRed,
                                    UIStyle::Palette::trackYellow};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(track[c], RunArtwork::TileColor(c, 0)) << c;
    EXPECT_EQ(UIStyle::Palette::coinGold, UIIcons::kGold);
}

}  // namespace
