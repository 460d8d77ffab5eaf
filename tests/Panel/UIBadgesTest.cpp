/*
 * Checks the small interface marks that UIBadges builds: word badges, red dots, coin counters and
 * star rows. Each test makes its elements with a factory call on the fixture's canvas, changes
 * what they show and reads back texts, sprites and sizes. Sizes in canvas units are read straight
 * from sizeDelta, while tests that ask where something lands on the screen step a frame before
 * calling OnScreen. The coin counter also depends on a bound value, so its test covers the link
 * between the two up to the counter's destruction.
 */
#include <gtest/gtest.h>

#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIKit.h"
#include "Panel/UIStarRow.h"
#include "Records/ObservableValue.h"
#include "StyleFixture.h"

namespace {

using Engine::Rect;

class UIBadgesTest : public styletest::StyleTest {};

TEST_F(UIBadgesTest, ABadgeFitsItsWord) {
    auto* hot = UIBadges::Badge(canvas, "HOT");
    auto* endless = UIBadges::Badge(canvas, "ENDLESS MODE");
    const float hw = hot->rectTransform()->sizeDelta().x, ew = endless->rectTransform()->sizeDelta().x;
    EXPECT_FLOAT_EQ(hot->rectTransform()->sizeDelta().y, UIStyle::kBadgeHeight);
    EXPECT_GT(ew, hw * 2);
    auto* word = endless->transform()->Find("Text")->gameObject()->GetComponent<Engine::Text>();
    EXPECT_EQ(word->text(), "ENDLESS MODE");
    // Strictly wider than the word, so some margin is left around it.
    EXPECT_GT(ew, word->preferredWidth());
    EXPECT_FALSE(hot->raycastTarget) << "a badge never takes a tap meant for what it marks";
}

TEST_F(UIBadgesTest, ARedDotSitsOnItsButtonsCornerAndWidensForLongerCounts) {
    auto* button = UIKit::Node("tasks", canvas, {0.5f, 0.5f}, {}, {88, 88});
    auto dot = UIBadges::RedDot(button);
    EXPECT_EQ(dot.count->text(), "");
    EXPECT_FLOAT_EQ(dot.root->sizeDelta().x, dot.root->sizeDelta().y) << "a plain dot is round";
    Step(1);
    const Rect b = OnScreen(button), d = OnScreen(dot.root);
    // The dot's centre must lie in the last quarter of the button on both axes, past 66 of its 88
    // units.
    EXPECT_GT(d.x + d.width / 2, b.x + b.width * 0.75f);
    EXPECT_GT(d.y + d.height / 2, b.y + b.height * 0.75f);

    struct Case {
        int count;
        const char* text;
    };
    float lastWidth = 0;
    // The counts rise because each width is compared with the one before. Zero shows no number,
    // and 150 is cut to "99+".
    for (const Case c : {Case{0, ""}, Case{7, "7"}, Case{42, "42"}, Case{150, "99+"}}) {
        UIBadges::SetRedDotCount(dot, c.count);
        EXPECT_EQ(dot.count->text(), c.text);
        EXPECT_GE(dot.root->sizeDelta().x, lastWidth);
        lastWidth = dot.root->sizeDelta().x;
    }
    EXPECT_GT(lastWidth, dot.root->sizeDelta().y);
}

TEST_F(UIBadgesTest, TheCoinCounterFollowsItsValueInN0AndPulsesOnARise) {
    ObservableValue<int> coins{1234};
    UICoinCounter* counter = UIBadges::CoinCounter(canvas, true);
    ASSERT_TRUE(counter->icon);
    ASSERT_TRUE(counter->plus);
    counter->Bind(coins);
    // Bind shows the current value at once, without waiting for the next Set.
    EXPECT_EQ(counter->amount->text(), "1,234");
    EXPECT_EQ(coins.ReaderCount(), 1u);

    coins.Set(1234567);
    EXPECT_EQ(counter->amount->text(), "1,234,567");
    // Early enough to catch the pulse while it runs; 0.4 s later the icon must be back at its
    // normal size.
    StepSeconds(0.07);
    EXPECT_GT(counter->icon->localScale().x, 1.05f) << "a rise pulses the coin";
    StepSeconds(0.4);
    EXPECT_NEAR(counter->icon->localScale().x, 1.0f, 1e-3f);

    coins.Set(1000);
    EXPECT_EQ(counter->amount->text(), "1,000");
    StepSeconds(0.07);
    EXPECT_NEAR(counter->icon->localScale().x, 1.0f, 1e-3f) << "spending does not pulse";

    // A counter that is gone stops listening.
    Engine::DestroyImmediate(counter->gameObject());
    // The reader count is read only after this Set, so the test leaves open whether the reader
    // goes at the destruction or at the next change.
    coins.Set(5);
    EXPECT_EQ(coins.ReaderCount(), 0u);
}

TEST_F(UIBadgesTest, AStarRowLightsItsFirstSlotsInStarsOrCrowns) {
    UIStarRow* row = UIBadges::StarRow(canvas, 40, 3);
    ASSERT_EQ(row->icons.size(), 3u);
    auto sprite = [](const char* p) { return Engine::Resources::Load<Engine::Sprite>(p); };
    struct Case {
        int lit;
        bool crowns;
        int shownLit;
    };
    // The last two cases are out of range and are clamped to the row: 9 lights all three slots and
    // -2 lights none. The same row is reused, so each Show must also undo what the one before it
    // lit.
    for (const Case c : {Case{0, false, 0}, Case{2, false, 2}, Case{3, true, 3}, Case{1, true, 1},
                         Case{9, false, 3}, Case{-2, true, 0}}) {
        row->Show(c.lit, c.crowns);
        EXPECT_EQ(row->lit(), c.shownLit);
        for (int i = 0; i < 3; ++i) {
            // Unlit slots follow the chosen kind too: one lit crown of three gives a crown and two
            // dark crowns, not dark stars.
            const char* want = i < c.shownLit ? (c.crowns ? UIIcons::kCrown : UIIcons::kStar)
                                              : (c.crowns ? UIIcons::kCrownDark : UIIcons::kStarDark);
            EXPECT_EQ(row->icons[i]->sprite(), sprite(want)) << "lit " << c.lit << " slot " << i;
        }
    }
    // The slots sit side by side, left to right.
    Step(1);
    EXPECT_LT(OnScreen(row->icons[0]->transform()).x, OnScreen(row->icons[1]->transform()).x);
    EXPECT_LT(OnScreen(row->icons[1]->transform()).x, OnScreen(row->icons[2]->transform()).x);
}

}  // namespace
