/*
 * Checks coroutines that run on a component: when a waiting routine resumes, and what stops it for
 * good. Runner's routines mark their progress together with the frame number, and the tests step
 * frames and then compare the marks or ask frameAt for the frame of one. StartRoutine runs the
 * body up to its first wait before it returns, and the later parts run inside Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {

class Runner : public Component {
public:
    std::vector<std::string> log;
    // Gives the frame of the first entry equal to what, or -1 if it was never marked, which the
    // tests use to show that a routine has not got that far.
    int64_t frameAt(const std::string& what) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == what) return static_cast<int64_t>(frames[i]);
        return -1;
    }
    // log and frames share their indexes, so both are filled here and a test that clears one must
    // clear the other.
    void Mark(const std::string& s) {
        log.push_back(s);
        frames.push_back(Time::frameCount);
    }
    Routine Seconds(float s) {
        Mark("begin");
        co_await WaitForSeconds(s);
        Mark("end");
    }
    Routine Realtime(float s) {
        co_await WaitForSecondsRealtime(s);
        Mark("real");
    }
    Routine Child() {
        Mark("child-begin");
        co_await NextFrame();
        Mark("child-end");
    }
    Routine Parent() {
        Mark("parent-begin");
        co_await Child();
        Mark("parent-end");
    }
    Routine Instant() { co_return; }
    Routine ParentOfInstant() {
        co_await Instant();
        Mark("after-instant");
    }
    Routine EndOfFrameTwice() {
        co_await EndOfFrame();
        Mark("eof1");
        co_await EndOfFrame();
        Mark("eof2");
    }
    // Takes a pointer since the test changes the flag later; the flag must outlive the wait.
    Routine Until(bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        Mark("until");
    }
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("routine broke");
    }
    void LateUpdate() override { Mark("late"); }
    std::vector<int64_t> frames;
};

class RoutineTest : public rhtest::EngineTest {
protected:
    Runner* MakeRunner() { return SceneObject::Create("runner")->AddComponent<Runner>(); }
};

TEST_F(RoutineTest, RoutineRunsToFirstWaitAtOnce) {
    auto* r = MakeRunner();
    r->StartRoutine(r->Seconds(1.0f));
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, ScaledWaitFollowsTimeScaleRealtimeDoesNot) {
    auto* r = MakeRunner();
    Step();
    Time::timeScale = 0.5f;
    r->StartRoutine(r->Seconds(0.5f));
    r->StartRoutine(r->Realtime(0.5f));
    // At scale 0.5 these 0.55 s count as 0.275 s: enough for the realtime wait of 0.5 s, not for
    // the scaled one. The next 0.5 s bring the scaled time to 0.525 s.
    StepSeconds(0.55);
    EXPECT_NE(r->frameAt("real"), -1);
    EXPECT_EQ(r->frameAt("end"), -1);
    StepSeconds(0.5);
    EXPECT_NE(r->frameAt("end"), -1);
}

TEST_F(RoutineTest, ZeroSecondWaitStillYieldsOneFrame) {
    auto* r = MakeRunner();
    Step();
    int64_t start = Time::frameCount;
    r->StartRoutine(r->Seconds(0.0f));
    EXPECT_EQ(r->frameAt("end"), -1);
    Step();
    EXPECT_EQ(r->frameAt("end"), start + 1);
}

TEST_F(RoutineTest, ExactSecondsAtSixtyFramesPerSecond) {
    auto* r = MakeRunner();
    Step();
    int64_t start = Time::frameCount;
    r->StartRoutine(r->Seconds(0.5f));
    Step(40);
    // 0.5 s at 60 frames per second is 30 frames; rounding in the summed deltas must not make it
    // 31.
    EXPECT_EQ(r->frameAt("end"), start + 30);
}

TEST_F(RoutineTest, NestedRoutineResumesParentWhenChildEnds) {
    auto* r = MakeRunner();
    Step();
    r->log.clear();
    r->frames.clear();
    r->StartRoutine(r->Parent());
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent-begin", "child-begin"}));
    Step();
    // The parent goes on in the frame its child ends in, with no extra frame lost.
    EXPECT_EQ(r->frameAt("child-end"), r->frameAt("parent-end"));
    r->log.clear();
    r->frames.clear();
    r->StartRoutine(r->ParentOfInstant());
    EXPECT_EQ(r->log, (std::vector<std::string>{"after-instant"}));
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdate) {
    auto* r = MakeRunner();
    Step();
    r->log.clear();
    r->frames.clear();
    r->StartRoutine(r->EndOfFrameTwice());
    Step();
    Step();
    // The second wait begins at the end of a frame and must last until the next one's end, hence a
    // late between the marks.
    EXPECT_EQ(r->log, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

TEST_F(RoutineTest, StopsWithoutResumingOnDestroyDeactivateAndStop) {
    auto* a = MakeRunner();
    auto* b = MakeRunner();
    auto* c = MakeRunner();
    bool flag = false;
    a->StartRoutine(a->Until(&flag));
    b->StartRoutine(b->Until(&flag));
    auto h = c->StartRoutine(c->Until(&flag));
    Step();
    Destroy(a->gameObject());
    b->gameObject()->SetActive(false);
    c->StopRoutine(h);
    EXPECT_FALSE(h.running());
    Step();
    // The flag turns true only after all three were stopped, so a routine still waiting would now
    // mark until. Runner a is destroyed and can't be asked; the count of 0 covers it.
    flag = true;
    Step(2);
    EXPECT_EQ(b->frameAt("until"), -1);
    EXPECT_EQ(c->frameAt("until"), -1);
    EXPECT_EQ(app().routines().count(), 0u);
}

TEST_F(RoutineTest, StopAllRoutinesAndInactiveStartRefused) {
    auto* r = MakeRunner();
    r->StartRoutine(r->Seconds(0.1f));
    r->StartRoutine(r->Parent());
    r->StopAllRoutines();
    StepSeconds(0.5);
    EXPECT_EQ(r->frameAt("end"), -1);
    EXPECT_EQ(r->frameAt("child-end"), -1);
    r->gameObject()->SetActive(false);
    rhtest::LogCapture cap;
    EXPECT_FALSE(r->StartRoutine(r->Seconds(0.1f)).running());
    EXPECT_TRUE(cap.Contains("inactive"));
}

TEST_F(RoutineTest, ErrorInsideRoutineEndsOnlyThatRoutine) {
    rhtest::LogCapture cap;
    auto* r = MakeRunner();
    r->StartRoutine(r->Throws());
    r->StartRoutine(r->Seconds(0.1f));
    StepSeconds(0.2);
    EXPECT_TRUE(cap.Contains("routine broke"));
    EXPECT_NE(r->frameAt("end"), -1);
}

}  // namespace
