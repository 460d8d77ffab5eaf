#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Profile/RunHistory.h"
#include "Records/MainSceneEvent.h"
#include "Run/AutoPilot.h"
#include "Run/RunRecorder.h"
#include "Run/RunReplay.h"
#include "RunTestSupport.h"

using runtest::Beats;
using runtest::RunTest;

namespace {

// A landing as any listener can measure it: the tile, the judgement and how far off its middle.
struct Seen {
    int tile = 0;
    int judgement = 0;
    float lateral = 0;
    bool operator==(const Seen&) const = default;
};

}  // namespace

class RunReplayTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        steerer->enabledSteering = false;
        recorder = Engine::SceneObject::Create("RunRecorder")->AddComponent<RunRecorder>();
        landing.Set([this](Block* tile, int judgement) {
            Seen s{gm->jumpIndex, judgement, 0};
            if (gm->BallObj && tile)
                s.lateral = std::fabs(gm->BallObj->transform()->localPosition().x -
                                      tile->transform()->localPosition().x);
            seen.push_back(s);
        });
    }
    // Frames of 8 to 33 ms from a seeded sequence, until `done` or the time is up.
    template <class Done>
    void RunJittered(double seconds, Done done, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(0.008, 0.033);
        for (double t = 0; t < seconds && !done();) {
            const double dt = d(rng);
            platform().setNextDelta(dt);
            Step();
            t += dt;
        }
    }
    // A run played by the autopilot with errors (cool landings, misses answered with revives).
    int64_t PlayAndStore(float errorRate, uint32_t pilotSeed, bool answerRevives = true) {
        AutoPilot* pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
        pilot->errorRate = errorRate;
        pilot->seed = pilotSeed;
        pilot->answerRevives = answerRevives;
        // Handed over as the game hands a level to the run, like the replay's.
        const auto notes = Beats(60);
        WriteChart(notes);
        song.EndTime = 2000 + 500 * static_cast<int>(notes.size());
        GamePlayBus::PostNotification(MainSceneEvent::GamePlay, nullptr, &song, Silence(120.0), 0,
                                      std::string("normal"));
        Step();
        RunJittered(
            80.0, [&] { return recorder->lastRunId() != 0; }, 21);
        played = pilot->report.landings;
        // The finished run's results come up before the next run is handed over.
        RunJittered(
            4.0, [] { return false; }, 5);
        Engine::Destroy(pilot->gameObject());
        Step();
        return recorder->lastRunId();
    }
    RunRecorder* recorder = nullptr;
    std::vector<Seen> seen;
    std::vector<RunReport::Landing> played;
};

// The replay lays the same track from the stored seed and lands on the same tiles with the same
// judgements and the same distances from the tiles' middles, to the last bit.
TEST_F(RunReplayTest, AReplayLandsOnTheSameTilesWithTheSameJudgements) {
    const int64_t id = PlayAndStore(0.35f, 4);
    ASSERT_GT(id, 0) << "the run was not stored";
    const std::vector<Seen> original = seen;
    std::optional<RunHistory::Run> run = RunHistory::Shared().Find(id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->song, "RunSong");
    EXPECT_EQ(run->mode, "normal");
    EXPECT_TRUE(run->cleared);
    EXPECT_NE(run->seed, 0u);
    ASSERT_EQ(run->landings.size(), original.size());
    ASSERT_EQ(run->landings.size(), played.size());
    int cool = 0, revives = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(run->landings[i].tile, original[i].tile);
        EXPECT_EQ(run->landings[i].judgement, original[i].judgement);
        EXPECT_EQ(run->landings[i].lateral, original[i].lateral);
        // What the history keeps is what the autopilot measured itself.
        EXPECT_EQ(run->landings[i].errorMs, played[i].errorMs);
        cool += original[i].judgement;
    }
    for (const auto& s : run->steering) revives += s.kind == RunHistory::Steer::Kind::Revive;
    EXPECT_GT(cool, 3) << "the errors gave cool landings";
    EXPECT_GT(revives, 0) << "a miss was revived";
    EXPECT_EQ(run->score, gm->Score);

    // Played again on a fresh controller state, with the generator moved on elsewhere meanwhile.
    RunRandom::Seed(999);
    seen.clear();
    RunReplay* replay = Engine::SceneObject::Create("RunReplay")->AddComponent<RunReplay>();
    const int64_t before = recorder->lastRunId();
    ASSERT_TRUE(replay->Play(*run, &song, Silence(120.0)));
    Step();  // the frame the recorded run was set up in
    RunJittered(
        80.0, [&] { return replay->over(); }, 21);
    ASSERT_TRUE(replay->over()) << seen.size() << " landings of " << original.size() << ", fed "
                                << replay->fed();
    EXPECT_TRUE(replay->fed());
    EXPECT_EQ(gm->runSeed, run->seed);
    ASSERT_EQ(seen.size(), original.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], original[i])
            << "landing " << i << ": tile " << seen[i].tile << " vs " << original[i].tile << ", judgement "
            << seen[i].judgement << " vs " << original[i].judgement;
    }
    EXPECT_EQ(gm->Score, run->score);
    EXPECT_EQ(recorder->lastRunId(), before) << "a replay is not stored again";
}

// A run that ends at a declined revive offer keeps the answer, and its replay ends there too.
TEST_F(RunReplayTest, ARunEndedByADeclinedReviveReplaysToTheSameEnd) {
    const int64_t id = PlayAndStore(0.35f, 4, false);
    ASSERT_GT(id, 0) << "the run was not stored";
    const std::vector<Seen> original = seen;
    std::optional<RunHistory::Run> run = RunHistory::Shared().Find(id);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->cleared);
    std::vector<float> answers;
    for (const auto& s : run->steering)
        if (s.kind == RunHistory::Steer::Kind::Revive) answers.push_back(s.value);
    EXPECT_EQ(answers, std::vector<float>{0}) << "the offer was declined";

    seen.clear();
    RunReplay* replay = Engine::SceneObject::Create("RunReplay")->AddComponent<RunReplay>();
    ASSERT_TRUE(replay->Play(*run, &song, Silence(120.0)));
    Step();
    RunJittered(
        80.0, [&] { return replay->over(); }, 21);
    ASSERT_TRUE(replay->over()) << "the replay waits at the death; " << seen.size() << " landings of "
                                << original.size();
    EXPECT_EQ(seen, original);
    EXPECT_EQ(gm->Score, run->score);
}

// Without the recording's steering the same seed alone does not make the same run: the replay's
// landings come from the steering, not from the track.
TEST_F(RunReplayTest, AReplayWithoutItsSteeringMissesTheRun) {
    const int64_t id = PlayAndStore(0.35f, 4);
    ASSERT_GT(id, 0);
    std::optional<RunHistory::Run> run = RunHistory::Shared().Find(id);
    ASSERT_TRUE(run);
    const std::vector<Seen> original = seen;
    seen.clear();
    // Only the starts and revives: the ball never moves sideways.
    std::erase_if(run->steering,
                  [](const RunHistory::Steer& s) { return s.kind == RunHistory::Steer::Kind::Move; });
    RunReplay* replay = Engine::SceneObject::Create("RunReplay")->AddComponent<RunReplay>();
    ASSERT_TRUE(replay->Play(*run, &song, Silence(120.0)));
    RunJittered(
        20.0, [&] { return replay->over(); }, 21);
    EXPECT_NE(seen, original);
}

TEST_F(RunReplayTest, ARunWithoutASeedIsNotReplayed) {
    RunHistory::Run run;
    run.song = "RunSong";
    run.mode = "normal";
    RunReplay* replay = Engine::SceneObject::Create("RunReplay")->AddComponent<RunReplay>();
    EXPECT_FALSE(replay->Play(run, &song, Silence(10.0)));
    EXPECT_FALSE(gm->isReplay);
}
