#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/ScrollRect.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// A 200x300 view in the middle of the screen with a 1000-tall list in it, top aligned.
class ScrollRectTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Canvas* canvas = MakeCanvas();
        auto* view = Make<Image>("view", canvas->transform(), {0, 0}, {200, 300});
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = MakeRect("content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
        scroll->setContent(content);
        scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v); });
        Step();
    }
    float Y() const { return content->anchoredPosition().y; }
    // Presses, moves `dy` pixels in `frames` equal steps (one per frame), and releases. The
    // first step crosses the drag threshold; the content follows the finger from there.
    void Drag(float dy, int frames, bool release = true) {
        Down(centre, 1);
        Step();
        for (int i = 1; i <= frames; ++i) {
            Move(centre + Vector2{0, dy * i / frames}, 1);
            Step();
        }
        if (release) {
            Up(centre + Vector2{0, dy}, 1);
            Step();
        }
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;
    const Vector2 centre{270, 480};
};

TEST_F(ScrollRectTest, NormalizedPositionRunsFromTopToBottom) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    scroll->setVerticalNormalizedPosition(0);
    EXPECT_NEAR(Y(), 700, 1e-3f);
    scroll->setVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), 350, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-5f);
    content->setAnchoredPosition({0, 140});
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.8f, 1e-5f);
    // Content no taller than the view has nothing to scroll.
    content->setSizeDelta({0, 200});
    content->setAnchoredPosition({0, 0});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(ScrollRectTest, DraggingMovesTheContentWithTheFingerAndReportsIt) {
    Drag(120, 4, false);
    EXPECT_NEAR(Y(), 120 - 30, 1e-3f);
    EXPECT_EQ(content->anchoredPosition().x, 0);  // horizontal scrolling is off
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().y, 1.0f - 90.0f / 700.0f, 1e-4f);
    EXPECT_TRUE(scroll->dragging());
    Up(centre + Vector2{0, 120}, 1);
    Step();
    EXPECT_FALSE(scroll->dragging());
}

TEST_F(ScrollRectTest, ReleasedContentCoastsAndSlowsDown) {
    Drag(100, 4);  // a flick: 25 px a frame
    ASSERT_GT(scroll->velocity().y, 300);
    std::vector<float> ys{Y()}, vs{scroll->velocity().y};
    for (int i = 0; i < 30; ++i) {
        Step();
        ys.push_back(Y());
        vs.push_back(scroll->velocity().y);
    }
    for (size_t i = 1; i < ys.size(); ++i) {
        EXPECT_GT(ys[i], ys[i - 1]);
        EXPECT_LT(vs[i], vs[i - 1]);
    }
    // Speed falls by decelerationRate per second: 0.135 keeps 13.5% of it after a second.
    const float v0 = scroll->velocity().y;
    StepSeconds(1.0);
    EXPECT_NEAR(scroll->velocity().y / v0, 0.135f, 0.005f);
    StepSeconds(5.0);
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_LT(Y(), 700);  // it came to rest inside the list

    // Without inertia it stops where the finger let go.
    scroll->inertia = false;
    const float before = Y();
    Drag(-100, 4);
    Step(5);
    EXPECT_NEAR(Y(), before - 75, 1e-3f);
}

TEST_F(ScrollRectTest, ElasticEndsStretchAndSpringBack) {
    Drag(-100, 4, false);  // pull down past the top
    const float stretched = Y();
    const float rubber = ScrollRect::RubberDelta(75, 300);  // 75 px pulled once the drag began
    EXPECT_NEAR(stretched, -rubber, 1e-2f);
    EXPECT_GT(stretched, -75);  // resists: less than the finger moved
    Up(centre + Vector2{0, -100}, 1);
    Step();
    float prev = Y();
    for (int i = 0; i < 60; ++i) {
        Step();
        EXPECT_GE(Y(), prev - 1e-4f);  // straight back, never past the end
        EXPECT_LE(Y(), 1e-3f);
        prev = Y();
    }
    EXPECT_NEAR(Y(), 0, 0.5f);
}

TEST_F(ScrollRectTest, ClampedEndsHoldTheContentInside) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Drag(-100, 4);
    EXPECT_NEAR(Y(), 0, 1e-3f);
    Drag(2000, 4);
    Step(30);
    EXPECT_NEAR(Y(), 700, 1e-3f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(ScrollRectTest, APressStopsACoastingList) {
    Drag(200, 4);
    Step(2);
    ASSERT_GT(scroll->velocity().y, 0);
    Down(centre, 1);
    Step();
    EXPECT_EQ(scroll->velocity().y, 0);
    const float y = Y();
    Step(5);
    EXPECT_EQ(Y(), y);
}

TEST_F(ScrollRectTest, HorizontalListsScrollSideways) {
    scroll->horizontal = true;
    scroll->vertical = false;
    content->setAnchorMin({0, 0});
    content->setAnchorMax({0, 1});
    content->setPivot({0, 0.5f});
    content->setSizeDelta({800, 0});
    content->setAnchoredPosition({0, 0});
    Step();
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);
    Down(centre, 1);
    Step();
    for (int i = 1; i <= 4; ++i) {
        Move(centre + Vector2{-40.0f * i, 25.0f * i}, 1);
        Step();
    }
    EXPECT_NEAR(content->anchoredPosition().x, -120, 1e-3f);
    EXPECT_EQ(content->anchoredPosition().y, 0);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 120.0f / 600.0f, 1e-4f);
    scroll->setHorizontalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition().x, -600, 1e-3f);
}

TEST_F(ScrollRectTest, SpringMathNeverOvershoots) {
    float v = 0, x = 100;
    for (int i = 0; i < 200; ++i) {
        float next = ScrollRect::SmoothDamp(x, 0, v, 0.1f, INFINITY, 1.0f / 60);
        EXPECT_LE(next, x);
        EXPECT_GE(next, 0);
        x = next;
    }
    EXPECT_NEAR(x, 0, 1e-2f);
    EXPECT_NEAR(ScrollRect::RubberDelta(-50, 300), -ScrollRect::RubberDelta(50, 300), 1e-6f);
    EXPECT_LT(ScrollRect::RubberDelta(10000, 300), 300);  // however far, it shows less than a view
}

}  // namespace
