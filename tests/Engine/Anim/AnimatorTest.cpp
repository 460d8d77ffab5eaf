// Animator states over a model's transforms: sampling, speed, playing state, completion.
#include <gtest/gtest.h>

#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
// Gives each test a small tree, root with body with arm, and an Animator on the root with two
// states: "raise", which runs once, and the looping "wobble".
class AnimatorTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = SceneObject::Create("root");
        arm = SceneObject::Create("arm", SceneObject::Create("body", root->transform())->transform());
        animator = root->AddComponent<Animator>();
        // "raise": one second, the arm from y 0 to 2, turning 90 degrees about z.
        auto raise = std::make_shared<AnimationClip>("raise");
        // Track paths are relative to the object that holds the Animator, so "body/arm" leaves out
        // the root's own name.
        raise->SetPosition("body/arm", {{0, {0, 0, 0}}, {1, {0, 2, 0}}});
        raise->SetRotation("body/arm", {{0, {0, 0, 0}}, {1, {0, 0, 90}}});
        animator->AddState("raise", raise);
        auto wobble = std::make_shared<AnimationClip>("wobble", true);
        // An empty path addresses the Animator's own object. The scale goes from 1 to 2 and back
        // within one second, so the loop has no jump.
        wobble->SetScale("", {{0, {1, 1, 1}}, {0.5f, {2, 2, 2}}, {1, {1, 1, 1}}});
        animator->AddState("wobble", wobble);
    }
    Transform* armT() { return arm->transform(); }
    SceneObject* root = nullptr;
    SceneObject* arm = nullptr;
    Animator* animator = nullptr;
};
}  // namespace

// Keys may come in any order. Sorted, they are 10 at 0, 0 at 1 and y 4 at 3, so time 0.5 gives x 5
// and time 2 gives y 2. Times before the first or after the last key hold that key's value.
TEST(AnimationClipTest, SamplesBetweenAndBeyondKeys) {
    AnimationClip c;
    c.SetPosition("a", {{1, {0, 0, 0}}, {0, {10, 0, 0}}, {3, {0, 4, 0}}});  // unsorted on purpose
    const auto& t = c.tracks()[0];
    struct Case {
        float time;
        Vector3 want;
    };
    for (Case k : {Case{-1, {10, 0, 0}}, Case{0, {10, 0, 0}}, Case{0.5f, {5, 0, 0}}, Case{1, {0, 0, 0}},
                   Case{2, {0, 2, 0}}, Case{9, {0, 4, 0}}}) {
        Vector3 v = AnimationClip::SampleVector(t, k.time);
        EXPECT_NEAR(v.x, k.want.x, 1e-5f) << k.time;
        EXPECT_NEAR(v.y, k.want.y, 1e-5f) << k.time;
    }
    // The length follows the last key until setLength overrides it; replacing the only track
    // shortens it from 3 to 0.5.
    EXPECT_FLOAT_EQ(c.length(), 3);
    c.SetPosition("a", {{0, {}}, {0.5f, {}}});  // replaces the track
    EXPECT_EQ(c.tracks().size(), 1u);
    EXPECT_FLOAT_EQ(c.length(), 0.5f);
    c.setLength(2);
    EXPECT_FLOAT_EQ(c.length(), 2);
}

TEST_F(AnimatorTest, PlaysAStateOverTimeAndStopsOnItsLastPose) {
    std::vector<std::string> done;
    ASSERT_TRUE(animator->Play("raise", [&](const std::string& s) { done.push_back(s); }));
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_TRUE(animator->IsInState("raise"));
    StepSeconds(0.5);
    EXPECT_NEAR(armT()->localPosition().y, 1.0f, 0.02f);
    EXPECT_NEAR(armT()->localEulerAngles().z, 45.0f, 1.0f);
    EXPECT_TRUE(done.empty());
    // The total is now 1.1 seconds for a clip of one second. The pose must stop exactly at the end
    // and not run past it, hence the exact comparisons.
    StepSeconds(0.6);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(done, std::vector<std::string>{"raise"});
    EXPECT_FLOAT_EQ(armT()->localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
    StepSeconds(0.5);
    EXPECT_EQ(done.size(), 1u);  // completes once
}

// The distance is speed times seconds: 2 for 0.25 s and 0.5 for 1 s both reach the middle, y 1.
// Zero holds the pose, and a negative speed does the same and does not play backwards.
TEST_F(AnimatorTest, SpeedScalesPlayback) {
    struct Case {
        float speed;
        double seconds;
        float wantY;
    };
    for (Case c :
         {Case{2.0f, 0.25, 1.0f}, Case{0.5f, 1.0, 1.0f}, Case{0.0f, 1.0, 0.0f}, Case{-3.0f, 1.0, 0.0f}}) {
        animator->speed = c.speed;
        // The explicit start time forces a restart; without it the state still running from the
        // previous case would simply continue.
        animator->Play("raise", 0.0f);
        StepSeconds(c.seconds);
        EXPECT_NEAR(armT()->localPosition().y, c.wantY, 0.05f) << c.speed;
        EXPECT_TRUE(animator->isPlaying()) << c.speed;
    }
}

// Play without a start time leaves a running state where it is, but starts a finished one again
// from zero.
TEST_F(AnimatorTest, PlayingTheRunningStateContinuesAndAFinishedOneRestarts) {
    animator->Play("raise");
    StepSeconds(0.5);
    animator->Play("raise");
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 0.02f);
    StepSeconds(0.6);
    ASSERT_FALSE(animator->isPlaying());
    animator->Play("raise");
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.0f);
    // The pose is applied within Play itself, as no frame is stepped between the call and this
    // check.
    EXPECT_FLOAT_EQ(armT()->localPosition().y, 0.0f);
    // The start is a fraction of the clip: three quarters of the way from 0 to 2 is 1.5.
    animator->Play("raise", 0.75f);
    EXPECT_FLOAT_EQ(armT()->localPosition().y, 1.5f);
}

// The callback given to Play belongs to that one run and is dropped when another state takes over,
// while the listener stays and would count any completion.
TEST_F(AnimatorTest, LoopsNeverCompleteAndSwitchingStatesDropsTheOldCallback) {
    int raiseDone = 0, any = 0;
    animator->AddCompletionListener([&](const std::string&) { ++any; });
    animator->Play("raise", [&](const std::string&) { ++raiseDone; });
    StepSeconds(0.3);
    animator->Play("wobble");
    StepSeconds(2.25);
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_EQ(raiseDone, 0);
    EXPECT_EQ(any, 0);
    EXPECT_NEAR(root->transform()->localScale().x, 1.5f, 0.05f);  // a quarter into the third loop
    // The normalized time keeps counting whole loops and does not wrap to the range 0 to 1.
    EXPECT_GT(animator->normalizedTime(), 2.0f);
}

TEST_F(AnimatorTest, UnknownStatesAndMissingPathsAreHarmless) {
    rhtest::LogCapture log;
    animator->Play("raise");
    // A refused Play logs the name and leaves the current state untouched.
    EXPECT_FALSE(animator->Play("fly"));
    EXPECT_TRUE(log.Contains("fly"));
    EXPECT_TRUE(animator->IsInState("raise"));
    auto ghost = std::make_shared<AnimationClip>("ghost");
    // A track whose target does not exist moves nothing, yet the state still runs its second and
    // finishes.
    ghost->SetPosition("no/such/child", {{0, {}}, {1, {1, 1, 1}}});
    animator->AddState("ghost", ghost);
    animator->Play("ghost");
    StepSeconds(1.1);
    EXPECT_FALSE(animator->isPlaying());
}

TEST_F(AnimatorTest, CompletionCallbackMayStartTheNextState) {
    // The Animator must have finished its own bookkeeping for "raise" before it calls back, or it
    // would overwrite the state started here.
    animator->Play("raise", [&](const std::string&) { animator->Play("wobble"); });
    StepSeconds(1.1);
    EXPECT_TRUE(animator->IsInState("wobble"));
    EXPECT_TRUE(animator->isPlaying());
}

TEST_F(AnimatorTest, UnscaledTimeKeepsInterfacesMovingWhilePaused) {
    Time::timeScale = 0;
    animator->Play("raise");
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(armT()->localPosition().y, 0.0f);
    // Playback goes on from where it stood, so half a second of unscaled time brings the arm to
    // the middle.
    animator->useUnscaledTime = true;
    StepSeconds(0.5);
    EXPECT_NEAR(armT()->localPosition().y, 1.0f, 0.05f);
}
