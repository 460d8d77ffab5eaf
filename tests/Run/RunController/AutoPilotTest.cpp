/*
 * Lets the autopilot play whole runs, normal and endless, at seeded uneven frame times, and checks
 * what it reports. The fixture switches the test steerer off so that the pilot alone moves the
 * ball, and each test sets the pilot's error rate, seed and loop count before it calls Play.
 * RunJittered then steps frames until the pilot says it is finished. The results are read from the
 * pilot's report, as a structure or as JSON, and compared with the game manager's own score, stars
 * and combo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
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
        // The generator is local, so each call with the same seed gives the same frame times and a
        // failure can be repeated.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(0.008, 0.033);
        for (double t = 0; t < seconds && !pilot->finished;) {
            const double dt = d(rng);
            // The length applies to the next frame, so it has to be set before each Step. The same
            // value is added to t, which makes the limit one of game time and not of real time.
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
    ASSERT_TRUE(pilot->finished) << "landings " << pilot->report.landings.size() << " play " << gm->IsPlay
                                 << " touch " << gm->IsCanTouch << " deaths " << pilot->report.deaths.size();
    // 40 notes and the three lead-in tiles that come before them.
    ASSERT_EQ(pilot->report.landings.size(), 43u);
    EXPECT_TRUE(gm->IsFullCombo);
    EXPECT_EQ(gm->Star, 3);
    double sum = 0, worst = 0;
    for (const auto& l : pilot->report.landings) {
        EXPECT_EQ(l.judgement, 0);
        sum += l.errorMs;
        worst = std::max(worst, std::fabs(l.errorMs));
    }
    // The signed mean shows a constant lag or lead, while the worst single error may be as large
    // as the longest frame, 33 ms.
    EXPECT_LT(std::fabs(sum / pilot->report.landings.size()), 1.0);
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
    // A perfect landing adds 0, so a sum above 0 means that at least one was not perfect.
    for (const auto& l : pilot->report.landings) cool += l.judgement;
    EXPECT_GT(cool, 0);
    EXPECT_FALSE(gm->IsFullCombo);
    EXPECT_GE(gm->endlessLoopCount, 2);
}

TEST_F(AutoPilotTest, ReportGoesToAFile) {
    Play(Beats(2), "normal", false);
    RunJittered(10.0);
    const std::string path = dataDir() + "/report.json";
    ASSERT_TRUE(pilot->WriteReport(path));
    std::ifstream f(path);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Building the report a second time has to give the same text, so ReportJson must not depend
    // on when it is called.
    EXPECT_EQ(text, pilot->ReportJson());
    // Missing folders are not created: the write reports false instead.
    EXPECT_FALSE(pilot->WriteReport(dataDir() + "/no/such/folder/report.json"));
}

// The report alone tells the run's score: every landing's points are its note kind's value for
// its judgement, and the running sum is the score. Around that: the tile's form apart from the
// note's kind, awards, fever, decoys, deaths with their answers, and the loops.
TEST_F(AutoPilotTest, TheScoreRecomputesFromTheReportedLandings) {
    pilot->errorRate = 0.25f;
    pilot->seed = 7;
    pilot->endlessLoops = 3;
    // The report carries its own seed field, filled in here, and the last check reads it back from
    // the JSON.
    pilot->report.seed = 7;
    Play(Beats(60, {5, 20, 35, 50}), "endless", false);
    RunJittered(200.0);
    ASSERT_TRUE(pilot->finished);
    const nlohmann::json r = nlohmann::json::parse(pilot->ReportJson());

    const std::map<std::string, int> perfect{{"Normal", 150},  {"Star", 250}, {"Slider", 150},
                                             {"MoreHit", 150}, {"Coin", 0},   {"Boom", 0}};
    const std::map<std::string, int> cool{{"Normal", 100},  {"Star", 150}, {"Slider", 100},
                                          {"MoreHit", 100}, {"Coin", 0},   {"Boom", 0}};
    long long score = 0;
    int stars = 0, crowns = 0, inFever = 0, colourChanges = 0, withDecoys = 0, index = 0, loop = 0;
    for (const auto& l : r["landings"]) {
        const std::string type = l["noteType"];
        const auto& table = l["judgement"] == "perfect" ? perfect : cool;
        // Stops at an unknown note kind with its name in the message, before at() would throw.
        ASSERT_TRUE(table.count(type)) << type;
        score += table.at(type);
        EXPECT_EQ(l["points"], table.at(type)) << "landing " << index;
        EXPECT_EQ(l["score"], score) << "landing " << index;
        EXPECT_EQ(l["index"], index);
        EXPECT_GE(l["loop"].get<int>(), loop);
        loop = l["loop"];
        stars += l["award"] != "";
        crowns += l["award"] == "crown";
        inFever += l["fever"].get<bool>();
        // Lead-in tiles belong to no note, so their note index is -1, yet they score like any
        // other landing and have to be in the sum.
        if (index < 3) {
            EXPECT_EQ(l["tileForm"], "leadIn");
            EXPECT_EQ(l["noteIndex"], -1);
        }
        if (l["tileForm"] == "colorChange") {
            ++colourChanges;
            EXPECT_NE(type, "Star") << "a colour change never starts on a star";
        }
        if (l["decoys"].get<int>() > 0 && l["tileForm"] == "normal") {
            ++withDecoys;
            EXPECT_EQ(l["decoyX"].size(), l["decoys"].get<size_t>());
            for (const auto& x : l["decoyX"]) EXPECT_NE(x.get<double>(), l["tileX"].get<double>());
        }
        ++index;
    }
    EXPECT_EQ(score, r["score"].get<long long>());
    EXPECT_EQ(score, gm->Score);
    // A revive on a star tile awards its star too, without a landing.
    int revivedOnStars = 0;
    for (const auto& d : r["deathList"])
        revivedOnStars += d["noteType"] == "Star" && d["answer"] == "revived";
    EXPECT_EQ(stars + revivedOnStars, r["stars"]);
    // Not an equality, because a crown tile that the ball was revived on counts in the total but
    // has no landing in the list.
    EXPECT_LE(crowns, r["crowns"]);
    EXPECT_GT(crowns, 0);
    // Each landing made during fever yields one extra coin.
    EXPECT_EQ(inFever, r["extraCoins"]);
    EXPECT_GT(inFever, 0) << "thirty perfect landings make a fever";
    EXPECT_GT(colourChanges, 0);
    EXPECT_GT(withDecoys, 0);
    EXPECT_GT(r["cool"].get<int>(), 0);

    ASSERT_GT(r["deaths"].get<int>(), 0);
    ASSERT_EQ(r["deathList"].size(), r["deaths"].get<size_t>());
    for (const auto& d : r["deathList"]) {
        EXPECT_EQ(d["answer"], "revived");
        EXPECT_GE(d["tileIndex"].get<int>(), 0);
        // A miss means the ball was more than 0.35 from the tile's centre; the small slack covers
        // rounding in the reported numbers.
        EXPECT_GT(std::fabs(d["ballX"].get<double>() - d["tileX"].get<double>()), 0.35 - 1e-6);
    }
    // One more than endlessLoops, because the report also lists the loop that begins as the pilot
    // stops.
    ASSERT_EQ(r["loops"].size(), 4u);
    const double speeds[] = {1.25, 1.75, 2.5, 3.5};
    double lastZ = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto& l = r["loops"][i];
        EXPECT_EQ(l["loop"], static_cast<int>(i + 1));
        EXPECT_DOUBLE_EQ(l["speed"].get<double>(), speeds[i]);
        EXPECT_GT(l["trackZ"].get<double>(), lastZ);
        lastZ = l["trackZ"];
        const int first = l["firstLanding"];
        // The last loop may have begun without a landing yet. Its firstLanding then equals the
        // size of the list and must not be used as an index.
        if (first < static_cast<int>(r["landings"].size())) {
            EXPECT_EQ(r["landings"][first]["loop"], static_cast<int>(i + 1));
        }
    }
    EXPECT_GT(r["loops"][0]["musicStartS"].get<double>(), r["loops"][0]["calledAtS"].get<double>());
    EXPECT_EQ(r["ending"], "loopsDone");
    EXPECT_EQ(r["seed"], 7);
}
