// The run's clock: one step per frame, at the start of the controller's Update, read alike by
// everything that moves with the run in that frame.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "RunTestSupport.h"

using namespace runtest;

namespace {

// Reads the run's step in its Update (after the controller's), and may start the run there, as
// the desktop keys do.
class Reader : public Engine::Component {
public:
    void Update() override {
        GameManager* gm = GameManager::Instance();
        if (startNow) {
            startNow = false;
            GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, this, false);
        }
        seen.push_back(gm->PlayDeltaTime());
        seen.push_back(gm->PlayDeltaTime());
    }
    bool startNow = false;
    std::vector<float> seen;
};

class RunClockTest : public RunTest {};

TEST_F(RunClockTest, OneStepPerFrameReadAlikeByEveryone) {
    Play(Beats(8), "normal", false);
    auto* reader = Engine::SceneObject::Create("reader")->AddComponent<Reader>();
    Step(3);
    // Before the start: the frame time, whoever reads it and however often.
    ASSERT_EQ(reader->seen.size(), 6u);
    for (float d : reader->seen) EXPECT_FLOAT_EQ(d, Engine::Time::deltaTime);
    EXPECT_FLOAT_EQ(gm->PlayDeltaTime(), Engine::Time::deltaTime) << "between frames: the last step";

    // A start read in an Update after the step: the rest of that frame holds, the music unheard.
    reader->seen.clear();
    reader->startNow = true;
    const float ballZ = gm->BallObj->transform()->localPosition().z;
    Step();
    ASSERT_TRUE(gm->IsPlay);
    ASSERT_EQ(reader->seen.size(), 2u);
    EXPECT_EQ(reader->seen[0], 0.0f);
    EXPECT_EQ(reader->seen[1], 0.0f);
    EXPECT_FLOAT_EQ(gm->BallObj->transform()->localPosition().z, ballZ) << "the ball waits for the music";

    // Then the music's clock: the run covers what was heard, nothing more.
    const double heardBefore = gm->HeardMusicTime();
    double moved = 0;
    for (int i = 0; i < 60; ++i) {
        Step();
        moved += gm->PlayDeltaTime();
    }
    EXPECT_NEAR(moved, gm->HeardMusicTime() - heardBefore, 1e-3);
    EXPECT_GT(moved, 0.5);
}

// A seek nobody announced, either way: the clock follows the music, and the ball goes on at its
// pace for that frame (the frame time), neither leaping with the seek nor stalling.
TEST_F(RunClockTest, AnUnannouncedSeekIsFollowedWithTheBallKeepingItsPace) {
    for (double jump : {+10.0, -10.0}) {
        SCOPED_TRACE(jump);
        Play(Beats(80), "normal");
        StepSeconds(14.0);
        ASSERT_TRUE(gm->IsPlay);
        ASSERT_TRUE(gm->BallObj->isJump);
        const double music = gm->music->time();
        gm->music->setTime(music + jump);
        const float z = gm->BallObj->transform()->localPosition().z;
        Step();
        const float vz = gm->BallObj->vz;
        EXPECT_NEAR(gm->BallObj->transform()->localPosition().z - z, vz * Engine::Time::deltaTime, 1e-3f);
        // From then on it follows the music again, frame by frame.
        const double heard = gm->HeardMusicTime();
        const float from = gm->BallObj->transform()->localPosition().z;
        StepSeconds(0.5);
        EXPECT_NEAR(gm->BallObj->transform()->localPosition().z - from, vz * (gm->HeardMusicTime() - heard),
                    1e-2f);
        EXPECT_GT(gm->BallObj->transform()->localPosition().z - from, 0.4f * vz);
    }
}

}  // namespace
