// Endless loops stay on the music: at fixed and uneven frames, with and without deaths, through a
// pause in the gap between loops; and what the ball and camera keep from loop to loop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Canvas.h"
#include "Run/AutoPilot.h"
#include "RunTestSupport.h"

using runtest::Note;
using runtest::RunTest;

namespace {

// A dense chart: `count` notes a quarter of a second apart from 1 s on, every tenth a star.
std::vector<std::string> Dense(int count) {
    std::vector<std::string> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(Note(1000 + 250 * i, i % 10 == 5 ? NoteType::Star : NoteType::Normal));
    return notes;
}

}  // namespace

class MusicSyncTest : public RunTest {
protected:
    // Frames of 8 to 33 ms (seeded) or 1/60 s, until `done` or the time is up.
    template <class Done>
    void Run(bool jitter, double seconds, Done done) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> d(0.008, 0.033);
        for (double t = 0; t < seconds && !done();) {
            const double dt = jitter ? d(rng) : 1.0 / 60.0;
            platform().setNextDelta(dt);
            Step();
            t += dt;
        }
    }
    // Heard music minus the note's time at the instant the ball crossed the tile just landed on,
    // in ms of song, as the run report measures it.
    double LandingError(const Block* tile) {
        const Ball* ball = gm->BallObj.get();
        const int note = gm->jumpIndex - GameManager::preNoteNum;
        const double past =
            (ball->transform()->localPosition().z - tile->transform()->localPosition().z) / ball->vz;
        return (gm->HeardMusicTime() - past * gm->music->pitch()) * 1000.0 - gm->track.noteList[note].Time;
    }
};

// Eight loops (the last at ten times the first pass's speed) of an 80-note chart, by the
// autopilot's report: the worst landing under 0.1 ms of song, whatever the frames, however many
// deaths. A revive used to leave the camera ahead by the ball's overshoot, and the next loop's
// tiles were placed from the camera.
TEST_F(MusicSyncTest, EightLoopsLandOnTheMusicAtAnyFramesWithAndWithoutDeaths) {
    steerer->enabledSteering = false;
    struct Case {
        bool jitter;
        float errorRate;
    };
    for (Case c : {Case{false, 0.0f}, Case{true, 0.0f}, Case{false, 0.35f}, Case{true, 0.35f}}) {
        SCOPED_TRACE(testing::Message() << "jitter " << c.jitter << " error rate " << c.errorRate);
        auto* pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
        pilot->errorRate = c.errorRate;
        pilot->seed = 4;
        pilot->endlessLoops = 8;
        Play(Dense(80), "endless", false);
        Run(c.jitter, 400.0, [&] { return pilot->finished; });
        ASSERT_TRUE(pilot->finished);
        const RunReport& r = pilot->report;
        ASSERT_EQ(r.loops.size(), 9u);
        EXPECT_FLOAT_EQ(r.loops[7].speed, 10.0f);
        if (c.errorRate > 0) {
            EXPECT_GE(r.deaths.size(), 10u);
        }
        double worst = 0;
        int worstAt = -1;
        for (const auto& l : r.landings)
            if (std::fabs(l.errorMs) > worst) worst = std::fabs(l.errorMs), worstAt = l.index;
        EXPECT_LT(worst, 0.1) << "landing " << worstAt << " of " << r.landings.size();
        EXPECT_GE(r.landings.size() + r.deaths.size(), 3u + 9u * 80u);
        Engine::DestroyImmediate(pilot->gameObject());
    }
}

// The loop's music waits for the ball to reach the loop's time 0, however the run got there: a
// pause in the one-second gap (a lifted finger on a first play, the app losing focus) used to
// let the gap's timer start the music while paused, and the resume then started it over, 3.75 s
// late.
TEST_F(MusicSyncTest, APauseInTheGapBetweenLoopsDoesNotPutTheNextLoopOffTheMusic) {
    for (int way : {0, 1}) {
        SCOPED_TRACE(way == 0 ? "lifted finger" : "focus lost");
        double worst = 0;
        int afterLoop = 0;
        landing.Set([&](Block* tile, int) {
            if (gm->endlessLoopCount < 1 || gm->jumpIndex < GameManager::preNoteNum) return;
            ++afterLoop;
            worst = std::max(worst, std::fabs(LandingError(tile)));
        });
        Play(Dense(12), "endless");
        Run(false, 20.0, [&] { return gm->endlessLoopCount >= 1; });
        ASSERT_EQ(gm->endlessLoopCount, 1);
        StepSeconds(0.3);
        if (way == 0)
            gm->FirstPlayPause();
        else
            gm->OnApplicationFocus(false), gm->OnApplicationFocus(true);
        ASSERT_FALSE(gm->IsPlay);
        StepSeconds(3.0);
        EXPECT_FALSE(gm->music->isPlaying()) << "no music while paused";
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
        Run(false, 10.0, [&] { return afterLoop >= 12; });
        EXPECT_EQ(afterLoop, 12);
        EXPECT_FLOAT_EQ(gm->music->pitch(), 1.25f);
        EXPECT_LT(worst, 0.1);
        landing.Set(nullptr);
    }
}

// A revive puts the ball back on the tile it missed; the camera, which stopped where the ball
// died, goes back with it by the same distance, so deaths never leave it further ahead.
TEST_F(MusicSyncTest, ReviveMovesTheCameraBackWithTheBall) {
    Play(Dense(40), "endless");
    Run(true, 5.0, [&] { return gm->jumpIndex >= 8; });
    EXPECT_NEAR(gm->bgCamera->localPosition().z, gm->BallObj->transform()->localPosition().z, 1e-3f);
    for (int death = 0; death < 3; ++death) {
        steerer->offset = 0.6f;
        runtest::EventCounter deaths(GameSceneEvent::Death);
        Run(true, 3.0, [&] { return deaths.count > 0; });
        ASSERT_EQ(deaths.count, 1);
        StepSeconds(1.1);
        const float cameraBefore = gm->bgCamera->localPosition().z;
        const float groundBefore = gm->ground ? gm->ground->localPosition().z : 0.0f;
        GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
        const float ballZ = gm->BallObj->transform()->localPosition().z;
        EXPECT_FLOAT_EQ(gm->bgCamera->localPosition().z, ballZ);
        EXPECT_LT(gm->bgCamera->localPosition().z, cameraBefore) << "the ball had flown past the tile";
        if (gm->ground) {
            EXPECT_FLOAT_EQ(gm->ground->localPosition().z - groundBefore,
                            gm->bgCamera->localPosition().z - cameraBefore);
        }
        steerer->offset = 0.0f;
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, true);
        const int next = gm->jumpIndex + 2;
        Run(true, 3.0, [&] { return gm->jumpIndex >= next; });
        EXPECT_NEAR(gm->bgCamera->localPosition().z, gm->BallObj->transform()->localPosition().z, 1e-3f);
    }
}

// The ball rests at one height all run long: each loop used to re-read it from a ball the
// judging frame had left a little below, 0.12 under the tile by loop eight.
TEST_F(MusicSyncTest, TheBallKeepsItsRestHeightLoopAfterLoop) {
    Play(Dense(6), "endless");
    const float rest = gm->track.noteInitialPos.y + GameManager::ballHigh;
    int checked = 0;
    landing.Set([&](Block*, int) {
        ++checked;
        EXPECT_FLOAT_EQ(gm->BallObj->transform()->localPosition().y, rest) << "landing " << checked;
        EXPECT_FLOAT_EQ(gm->BallObj->defaultHeight, rest) << "landing " << checked;
    });
    Run(true, 60.0, [&] { return gm->endlessLoopCount >= 8; });
    EXPECT_EQ(gm->endlessLoopCount, 8);
    EXPECT_GE(checked, 8 * 6);
    landing.Set(nullptr);
}

// An endless run with nothing to play again (an empty chart, or none at all) ends on its last
// lead-in tile like a normal run, instead of scrolling on for ever with the ball standing still.
TEST_F(MusicSyncTest, AnEndlessRunOfAnEmptyOrMissingChartEndsCleanly) {
    for (bool writeChart : {true, false}) {
        SCOPED_TRACE(writeChart ? "empty chart" : "no chart");
        landings = 0;
        if (!writeChart) {
            song.SongName = "NoSuchChart";
            gm->SetUpRun(&song, Silence(30.0), 0, "endless");
            Step();
            GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
        } else {
            Play({}, "endless");
        }
        ASSERT_TRUE(RunUntil([&] { return !gm->IsCanTouch; }, 10.0)) << "the run never ended";
        EXPECT_EQ(landings, GameManager::preNoteNum);
        EXPECT_EQ(gm->endlessLoopCount, 0);
        StepSeconds(3.2);
        EXPECT_TRUE(gm->track.normalBlocks.empty());
        EXPECT_FALSE(gm->hud.gameCanvas->enabled()) << "on to the results";
        song.SongName = "RunSong";
    }
}
