/*
 * Steps the engine forward and checks where UI text, positions and scales stand at chosen moments.
 * Each test builds its nodes under the shared canvas with UIKit, starts an animation on them, then
 * advances by frames with Step or by time with StepSeconds. Several start calls change their
 * target at once, so those values are checked before the first step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/Time.h"
#include "Engine/UI/Text.h"
#include "Panel/UICountUp.h"
#include "Panel/UIKit.h"
#include "Panel/UIMotion.h"
#include "StyleFixture.h"

namespace {

using Engine::RectTransform;

class UIMotionTest : public styletest::StyleTest {};

TEST_F(UIMotionTest, ACountUpClimbsInAboutAHundredStepsOneAFrameAndEndsOnTheFigureWithAPop) {
    struct Case {
        int64_t target;
        int64_t step;
        const char* first;
        const char* last;
        int frames;  // frames after the first step until it is done
    };
    // A step is a hundredth of the distance, rounded down but at least 1: 12345 gives 123 and 50
    // gives 1. The frame counts fit a run that ends on the step that would pass the target: 123 x
    // 101 = 12423 ends it at frame 100, while 50 is reached at frame 49 and the run ends one frame
    // later.
    const Case cases[] = {
        {50, 1, "1", "50", 50},
        {12345, 123, "123", "12,345", 100},
        {100, 1, "1", "100", 100},
        {0, 1, "0", "0", 0},
    };
    for (const auto& c : cases) {
        auto* text = UIKit::Label(canvas, "score", "", TextStyle::Number);
        auto* count = text->gameObject()->AddComponent<UICountUp>();
        int completions = 0;
        // Set before Play, since a target of 0 finishes inside that call: no frame runs, yet one
        // completion is expected.
        count->onComplete = [&] { ++completions; };
        EXPECT_EQ(UICountUp::StepFor(0, c.target), c.step) << c.target;
        count->Play(c.target);
        EXPECT_EQ(text->text(), c.first) << c.target;
        int frames = 0;
        // The cap turns a count that never ends into a failed frame check instead of a hang.
        while (count->running() && frames < 1000) {
            Step(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.target;
        EXPECT_EQ(text->text(), c.last) << c.target;
        EXPECT_EQ(completions, 1) << c.target;
        // The pop: the figure swells, then settles.
        StepSeconds(0.05);
        EXPECT_GT(text->transform()->localScale().x, 1.02f) << c.target;
        StepSeconds(0.3);
        EXPECT_NEAR(text->transform()->localScale().x, 1.0f, 1e-3f) << c.target;
    }
}

TEST_F(UIMotionTest, ACountUpCanStartPartWaySkipToTheEndAndUseItsOwnFormat) {
    auto* text = UIKit::Label(canvas, "coins", "", TextStyle::Number);
    auto* count = text->gameObject()->AddComponent<UICountUp>();
    count->format = [](int64_t v) { return "+" + std::to_string(v); };
    // The distance is 300, so the step is 3: Play shows 1003 at once, and ten frames later the
    // count is at 1003 + 30 = 1033. The format has to be set first because Play already writes the
    // text.
    count->Play(1300, 1000);
    EXPECT_EQ(text->text(), "+1003");
    Step(10);
    EXPECT_EQ(count->shown(), 1033);
    count->Finish();
    EXPECT_FALSE(count->running());
    EXPECT_EQ(text->text(), "+1300");
    Step(5);
    EXPECT_EQ(text->text(), "+1300") << "nothing counts after the end";
}

TEST_F(UIMotionTest, RowsSlideInFromTheRightOneAfterAnother) {
    auto* list = UIKit::Stretch("list", canvas);
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* r = UIKit::TopStrip("row" + std::to_string(i), list, 100, i * 110.0f);
        rows.push_back(r);
    }
    // Read before StaggerIn, which moves the rows off their places at once.
    const float home = rows[0]->anchoredPosition().x;
    UIMotion::StaggerIn(rows);
    for (auto* r : rows) EXPECT_FLOAT_EQ(r->anchoredPosition().x, home + UIStyle::kEntranceOffset);
    // Row 2 waits its turn while row 0 is on its way.
    StepSeconds(0.15);
    EXPECT_LT(rows[0]->anchoredPosition().x, home + UIStyle::kEntranceOffset - 100);
    EXPECT_FLOAT_EQ(rows[2]->anchoredPosition().x, home + UIStyle::kEntranceOffset);
    // In real time: a paused game's lists still arrive.
    Engine::Time::timeScale = 0;
    // The last row starts two staggers late and then needs its whole slide; 0.05 is slack.
    StepSeconds(UIStyle::kEntranceSeconds + 2 * UIStyle::kEntranceStagger + 0.05);
    Engine::Time::timeScale = 1;
    for (auto* r : rows) EXPECT_NEAR(r->anchoredPosition().x, home, 1e-3f);

    // Played again mid-way, every row starts again from the right and still ends at home.
    UIMotion::StaggerIn(rows);
    StepSeconds(0.1);
    // A restart that took the rows' current, shifted places as home would leave them too far
    // right.
    UIMotion::StaggerIn(rows);
    StepSeconds(1.0);
    for (auto* r : rows) EXPECT_NEAR(r->anchoredPosition().x, home, 1e-3f);
}

TEST_F(UIMotionTest, PopInGrowsFromNothingAndBreatheKeepsSwelling) {
    auto* a = UIKit::Node("a", canvas);
    UIMotion::PopIn(a, 0.1f);
    EXPECT_FLOAT_EQ(a->localScale().x, 0.0f);
    StepSeconds(0.6);
    EXPECT_NEAR(a->localScale().x, 1.0f, 1e-3f);

    auto* b = UIKit::Node("b", canvas);
    UIMotion::Breathe(b, 1.1f, 0.5f);
    // The extremes are sampled once a frame and can miss the exact peak, so the limits below sit
    // slightly inside the range 1 to 1.1.
    float most = 1, least = 2;
    for (int i = 0; i < 120; ++i) {
        Step(1);
        most = std::max(most, b->localScale().x);
        least = std::min(least, b->localScale().x);
    }
    EXPECT_GT(most, 1.09f);
    EXPECT_LT(least, 1.01f);
}

}  // namespace
