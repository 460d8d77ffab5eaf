/*
 * Checks the run history screen by filling the shared run store with made-up runs, opening the
 * screen and reading back its texts, rows and bar heights. Runs go in before the screen opens, and
 * a frame is stepped before its contents are read. Row and song buttons are driven through their
 * click events, so the tests follow the path from a press to the charted run or the next song.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"
#include "Profile/RunHistory.h"
#include "Screens/HistoryScreen.h"
#include "Support/TestSupport.h"

namespace {

RunHistory::Run MakeRun(const std::string& song, int score, int64_t at, std::vector<double> errors) {
    RunHistory::Run r;
    r.song = song;
    r.mode = "normal";
    r.playedAt = at;
    r.score = score;
    r.stars = 2;
    r.cleared = true;
    r.seed = 5;
    // Each timing error becomes one landing, 500 after the one before, so a run has as many
    // landings as errors passed in, and the bar count can be checked against that.
    for (size_t i = 0; i < errors.size(); ++i)
        r.landings.push_back(
            {static_cast<int>(i), i % 2 ? 1 : 0, 0.0f, 500.0 * static_cast<double>(i), errors[i]});
    return r;
}

class HistoryScreenTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UIManager::Instance();
    }
    // A missing list gives -1, so a check for 0 rows passes just for a list that exists and is
    // empty.
    int Rows(HistoryScreen* s) { return s->runList ? s->runList->childCount() : -1; }
};

}  // namespace

TEST_F(HistoryScreenTest, WithNoRunsItSaysSo) {
    HistoryScreen* s = HistoryScreen::Open();
    ASSERT_NE(s, nullptr);
    Step();
    EXPECT_EQ(s->songTitle->text(), "No runs yet");
    EXPECT_TRUE(s->emptyNote->activeSelf());
    EXPECT_EQ(Rows(s), 0);
    EXPECT_TRUE(s->barHeights().empty());
}

// The latest song first, its best, its last runs newest first, the latest run's timing charted:
// late up, early down, the furthest landing at the chart's edge; a tapped run is charted instead.
TEST_F(HistoryScreenTest, ShowsASongsBestItsLastRunsAndTheTimingOfARun) {
    auto& h = RunHistory::Shared();
    // The oldest run holds the best score, 5000 against 3000, so the best line cannot simply be
    // showing the latest run.
    const int64_t old = h.Add(MakeRun("Alpha", 5000, 100, {0, 0, 0}));
    h.Add(MakeRun("Beta", 900, 200, {1, 2}));
    const int64_t latest = h.Add(MakeRun("Alpha", 3000, 300, {-12.0, 0.0, 6.0, 24.0}));
    HistoryScreen* s = HistoryScreen::Open();
    ASSERT_NE(s, nullptr);
    Step();
    EXPECT_EQ(s->songs(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(s->songTitle->text(), "Alpha");
    EXPECT_NE(s->bestLine->text().find("5,000"), std::string::npos) << s->bestLine->text();
    EXPECT_FALSE(s->emptyNote->activeSelf());
    ASSERT_EQ(Rows(s), 2);
    EXPECT_EQ(s->runList->GetChild(0)->gameObject()->name(), "run" + std::to_string(latest));
    EXPECT_EQ(s->chartedRun(), latest);
    const auto bars = s->barHeights();
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_LT(bars[0], 0.0f) << "early goes down";
    EXPECT_FLOAT_EQ(bars[1], 0.0f);
    EXPECT_GT(bars[2], 0.0f) << "late goes up";
    // Ratios keep the check free of the chart's scale: 24 / 6 gives 4 and -12 / 6 gives -2.
    EXPECT_NEAR(bars[3] / bars[2], 4.0f, 1e-4f);
    EXPECT_NEAR(bars[0] / bars[2], -2.0f, 1e-4f);

    s->runList->GetChild(1)->gameObject()->GetComponent<Engine::Button>()->onClick.Invoke();
    EXPECT_EQ(s->chartedRun(), old);
    EXPECT_EQ(s->barHeights().size(), 3u);

    // The song button moves from Alpha to Beta, which has one run.
    s->songButton->GetComponent<Engine::Button>()->onClick.Invoke();
    Step();
    EXPECT_EQ(s->songTitle->text(), "Beta");
    EXPECT_EQ(Rows(s), 1);
}
