/*
 * Checks playback of skeleton animations, first on the animation state alone and then through a
 * graphic on a canvas. The state is advanced by hand with Update, while the graphic is advanced by
 * stepping frames and judged by the vertices in the UI draw list. Both use a small skeleton built
 * in code, whose shapes give away the time they were drawn at.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/UI/SkeletonData.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/UISystem.h"
#include "Engine/UI/VectorPainter.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// One second long "a", half a second "b": each draws one triangle whose x follows the time.
std::shared_ptr<SkeletonData> TestSkeleton() {
    auto s = std::make_shared<SkeletonData>("test");
    // The whole triangle slides right with t, so a vertex's x measures the elapsed time.
    s->AddAnimation("a", 1.0f, [](VectorPainter& p, float t) {
        p.Triangle({t, 0}, {t, 0.1f}, {t + 0.1f, 0}, Color::white());
    });
    // One corner stays at the origin while the others move left, so at t = 0 the triangle has no
    // area but still counts as three vertices.
    s->AddAnimation("b", 0.5f, [](VectorPainter& p, float t) {
        p.Triangle({-t, 0}, {-t, 0.1f}, {0, 0}, Color::white());
    });
    return s;
}

TEST(SkeletonAnimationStateTest, OnceCompletesOnceAndHoldsTheLastPose) {
    SkeletonAnimationState state(TestSkeleton());
    int entryCompletes = 0, stateCompletes = 0;
    auto e = state.SetAnimation(0, "a", false);
    ASSERT_TRUE(e);
    // Both callbacks are attached before the first Update, so neither can miss the completion. The
    // time reaches 0.6, then 1.2, which passes the one second end once.
    e->Complete = [&](TrackEntry&) { ++entryCompletes; };
    state.Complete.AddListener([&](TrackEntry&) { ++stateCompletes; });
    state.Update(0.6f);
    EXPECT_EQ(entryCompletes, 0);
    state.Update(0.6f);
    EXPECT_EQ(entryCompletes, 1);
    EXPECT_EQ(stateCompletes, 1);
    state.Update(5.0f);
    EXPECT_EQ(entryCompletes, 1);
    EXPECT_FLOAT_EQ(e->AnimationTime(), 1.0f);
    // A finished entry stays current on its track; it is not cleared.
    EXPECT_EQ(state.GetCurrent(0), e);
}

TEST(SkeletonAnimationStateTest, LoopsCompleteEveryPass) {
    SkeletonAnimationState state(TestSkeleton());
    int completes = 0;
    state.SetAnimation(0, "b", true)->Complete = [&](TrackEntry&) { ++completes; };
    state.Update(1.26f);  // two and a half passes
    // 1.26 s over a 0.5 s loop passes the end at 0.5 and 1.0, leaving 0.26 s into the third pass.
    // One large update must report both ends.
    EXPECT_EQ(completes, 2);
    EXPECT_NEAR(state.GetCurrent(0)->AnimationTime(), 0.26f, 1e-5f);
}

class SkeletonGraphicTest : public UITest {};

TEST_F(SkeletonGraphicTest, DrawsTheCurrentPoseTintedByItsColour) {
    Canvas* canvas = MakeCanvas();
    auto* g = Make<SkeletonGraphic>("chest", canvas->transform(), {0, 0}, {200, 100});
    g->setSkeletonData(TestSkeleton());
    g->startingAnimation = "a";
    g->startingLoop = true;
    g->setColor(Color(1, 0, 0, 0.5f));
    Step();
    auto& ui = App::Current().GetSystem<UISystem>();
    ASSERT_EQ(ui.CurrentDrawList().commands.size(), 1u);
    const auto& v0 = ui.CurrentDrawList().commands[0].vertices;
    ASSERT_EQ(v0.size(), 3u);
    EXPECT_EQ(v0[0].color, Color(1, 0, 0, 0.5f));
    // Copied as a number, because the draw list is read again after more frames.
    const float x0 = v0[0].position.x;
    StepSeconds(0.5);
    const auto& v1 = ui.CurrentDrawList().commands[0].vertices;
    // Half a second of the figure's time is half its 100-unit frame further right.
    EXPECT_NEAR(v1[0].position.x - x0, 50, 2.0f);

    g->freeze = true;
    const float frozen = ui.CurrentDrawList().commands[0].vertices[0].position.x;
    StepSeconds(0.2);
    EXPECT_EQ(ui.CurrentDrawList().commands[0].vertices[0].position.x, frozen);

    // Track 1 draws over track 0.
    g->AnimationState().SetAnimation(1, "b", false);
    // The graphic is still frozen here, yet a newly set track must show up: three vertices from
    // each of the two tracks.
    Step();
    EXPECT_EQ(ui.CurrentDrawList().commands[0].vertices.size(), 6u);
}

}  // namespace
