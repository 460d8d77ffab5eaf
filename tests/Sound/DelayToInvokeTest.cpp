/*
 * Checks the two delayed-call routines, one waiting for a time and one for the end of the frame,
 * by starting them on a component and stepping the engine. Counters and frame numbers captured by
 * the actions show when each one ran. The component owns its routines, so destroying it or
 * stopping them drops a pending call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Sound/DelayToInvoke.h"
#include "Support/TestSupport.h"

namespace {

// Starts routines from its own Update when asked, and notes when its LateUpdate ran.
class Caller : public Engine::Component {
public:
    std::function<void(Caller&)> onUpdate;
    int64_t lateUpdateFrame = -1;
    void Update() override {
        if (onUpdate) {
            // Moved to a local first, so a callback that assigns a new onUpdate does not destroy
            // the function being run.
            auto f = std::move(onUpdate);
            f(*this);
        }
    }
    void LateUpdate() override { lateUpdateFrame = Engine::Time::frameCount; }
};

class DelayToInvokeTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        caller = Engine::SceneObject::Create("caller")->AddComponent<Caller>();
        Step(1);
    }
    Caller* caller = nullptr;
};

TEST_F(DelayToInvokeTest, ZeroDelayWaitsForOneYield) {
    int calls = 0;
    caller->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { ++calls; }, 0.0f));
    EXPECT_EQ(calls, 0) << "never inside the call that starts it";
    Step(1);
    EXPECT_EQ(calls, 1);
    Step(3);
    EXPECT_EQ(calls, 1) << "once only";
}

TEST_F(DelayToInvokeTest, DelayRunsOnScaledTime) {
    int calls = 0;
    caller->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { ++calls; }, 0.5f));
    StepSeconds(0.4);
    EXPECT_EQ(calls, 0);
    Engine::Time::timeScale = 0.0f;  // the game stands still: so does the delay
    StepSeconds(1.0);
    EXPECT_EQ(calls, 0);
    Engine::Time::timeScale = 1.0f;
    // Scaled time now adds up to 0.4 + 0 + 0.15 = 0.55 s, just past the 0.5 s delay.
    StepSeconds(0.15);
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayToInvokeTest, TheCallIsDroppedWhenItsComponentGoesFirst) {
    int calls = 0;
    caller->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { ++calls; }, 0.2f));
    Step(2);
    Engine::Destroy(caller->gameObject());
    StepSeconds(0.5);
    EXPECT_EQ(calls, 0);

    auto* other = Engine::SceneObject::Create("other")->AddComponent<Caller>();
    other->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { ++calls; }, 0.2f));
    // The object lives on here, so only the stopped routine can keep the count at zero.
    other->StopAllRoutines();
    StepSeconds(0.5);
    EXPECT_EQ(calls, 0);
}

TEST_F(DelayToInvokeTest, FrameCallRunsAtTheEndOfTheSameFrame) {
    int64_t startedIn = -1, ranIn = -1, lateUpdateBeforeRun = -1;
    caller->onUpdate = [&](Caller& c) {
        startedIn = Engine::Time::frameCount;
        c.StartRoutine(DelayToInvoke::DelayToInvokeDoFrame([&] {
            ranIn = Engine::Time::frameCount;
            // Copied when the action runs: had LateUpdate not run yet, this would hold an earlier
            // frame's number and differ from startedIn.
            lateUpdateBeforeRun = caller->lateUpdateFrame;
        }));
        // Still inside Update, straight after the start: the action must not have run within
        // StartRoutine.
        EXPECT_EQ(ranIn, -1);
    };
    Step(1);
    ASSERT_NE(startedIn, -1);
    EXPECT_EQ(ranIn, startedIn);
    EXPECT_EQ(lateUpdateBeforeRun, startedIn) << "after the frame's late update and render";
}

TEST_F(DelayToInvokeTest, AnEmptyActionIsHarmless) {
    caller->StartRoutine(DelayToInvoke::DelayToInvokeDo({}, 0.0f));
    caller->StartRoutine(DelayToInvoke::DelayToInvokeDoFrame({}));
    // Both are due by now: a zero delay takes one step, and the frame call runs at the end of the
    // first.
    Step(2);
    SUCCEED();
}

}  // namespace
