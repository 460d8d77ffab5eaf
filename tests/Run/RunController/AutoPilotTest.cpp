#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Run/AutoPilot.h"
#include "RunTestSupport.h"

using runtest::Beats;
using runtest::RunTest;

class AutoPilotTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        steerer->enabledSteering = false;
        pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
    }
    // Frames of 8 to 33 ms, seeded, until the pilot is done or the time is up.
    void RunJittered(double seconds, uint32_t seed = 3) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(0.008, 0.033);
        for (double t = 0; t < seconds && !pilot->finished;) {
            const double dt = d(rng);
            platform().setNextDelta(dt);
            Step();
            t += dt;
        }
    }
    AutoPilot* pilot = nullptr;
};

TEST_F(AutoPilotTest, PlaysANormalRunThroughTheDragInputWithEveryLandingOnTheMusic) {
    Play(Beats(40, {5, 20, 30}), "normal", false);
    RunJittered(40.0);
    ASSERT_TRUE(pilot->finished) << "landings " << pilot->landings.size() << " play " << gm->IsPlay
                                 << " touch " << gm->IsCanTouch << " deaths " << pilot->deaths;
    ASSERT_EQ(pilot->landings.size(), 43u);
    EXPECT_TRUE(gm->IsFullCombo);
    EXPECT_EQ(gm->Star, 3);
    double sum = 0, worst = 0;
    for (const auto& l : pilot->landings) {
        EXPECT_EQ(l.judgement, 0);
        sum += l.errorMs;
        worst = std::max(worst, std::fabs(l.errorMs));
    }
    EXPECT_LT(std::fabs(sum / pilot->landings.size()), 1.0);
    EXPECT_LT(worst, 33.0);
    const std::string json = pilot->ReportJson();
    EXPECT_NE(json.find("\"landingCount\": 43"), std::string::npos);
    EXPECT_NE(json.find("\"fullCombo\": true"), std::string::npos);
}

TEST_F(AutoPilotTest, SeededErrorsGiveCoolLandingsAndRevivedMisses) {
    pilot->errorRate = 0.5f;
    pilot->seed = 9;
    pilot->endlessLoops = 1;
    Play(Beats(30), "endless", false);
    RunJittered(60.0);
    ASSERT_TRUE(pilot->finished);
    int cool = 0;
    for (const auto& l : pilot->landings) cool += l.judgement;
    EXPECT_GT(cool, 0);
    EXPECT_FALSE(gm->IsFullCombo);
    // Its loops done, the pilot ended the run as a player does: a miss and no revive.
    EXPECT_TRUE(pilot->ending);
    int lastLoop = 0;
    for (const auto& l : pilot->landings) lastLoop = std::max(lastLoop, l.loop);
    EXPECT_EQ(lastLoop, 1) << "the one loop asked for, and no landing after it";
    EXPECT_TRUE(gm->track.normalBlocks.empty()) << "the run failed and its track is gone";
    EXPECT_FALSE(gm->IsPlay);
}

TEST_F(AutoPilotTest, ReportGoesToAFile) {
    Play(Beats(2), "normal", false);
    RunJittered(10.0);
    const std::string path = dataDir() + "/report.json";
    ASSERT_TRUE(pilot->WriteReport(path));
    std::ifstream f(path);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, pilot->ReportJson());
    EXPECT_FALSE(pilot->WriteReport(dataDir() + "/no/such/folder/report.json"));
}
