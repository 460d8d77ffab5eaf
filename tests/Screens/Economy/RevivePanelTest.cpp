/*
 * Tests the revive offer in two settings. RevivePanelTest shows the panel alone and lets an
 * Answers component record what it posts on the game scene buses: Resurrect with true or false, or
 * Restart. ReviveOverARunTest plays a real run, in which a death opens the offer and the answer
 * revives or ends the run. Listeners have to be registered before an answer is posted, and the
 * countdown only moves when frames are stepped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "Engine/Core/Component.h"
#include "Engine/UI/Image.h"
#include "Records/RunEvent.h"
#include "Run/AutoReviver.h"
#include "Run/TrialTheme.h"

using namespace economytest;

namespace {

// The answers the offer posts to the run controller.
class Answers : public Engine::Component {
public:
    // Listening begins in Start and not on creation, which is why the fixture steps a frame after
    // adding the component.
    void Start() override {
        const Engine::Ref<Engine::Component> self(this);
        GameSceneFlagBus::AddListener(
            GameSceneEvent::Resurrect, self,
            [this](Engine::Component*, const bool& on) { resurrect.push_back(on); });
        GameSceneBus::AddListener(GameSceneEvent::Restart, self, [this](Engine::Component*) { ++restarts; });
    }
    // Every answer is kept in order, so comparing with {true} checks both the value and that it
    // was posted exactly once.
    std::vector<bool> resurrect;
    int restarts = 0;
};

class RevivePanelTest : public EconomyTest {
protected:
    void SetUp() override {
        EconomyTest::SetUp();
        answers = Engine::SceneObject::Create("answers")->AddComponent<Answers>();
        Step();
    }
    RevivePanel* Open() {
        RevivePanel* p = screens.Show<RevivePanel>(UIType::REVIVE);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // The ring's filled share, which reaches 0 when time is out. The fillImage object must carry
    // an Image.
    static float Fill(RevivePanel* p) { return p->fillImage->GetComponent<Engine::Image>()->fillAmount(); }

    Answers* answers = nullptr;
};

TEST_F(RevivePanelTest, TheCountdownShowsFiveToZeroThenTheCancelChoiceAndNeverEndsTheRunByItself) {
    RevivePanel* p = Open();
    EXPECT_EQ(TextOf(p->revivecoinText), "-120");
    std::vector<std::string> shown;
    double cancelAt = -1;
    // Eight seconds run well past the 5 s countdown, so an answer posted on its own at zero would
    // be caught.
    for (double t = 0; t < 8.0; t += platform().fixedDelta()) {
        const std::string s = TextOf(p->timeText);
        // Only changes are recorded, so a number that stays up for many frames appears once, while
        // a skipped or returning number breaks the expected list.
        if (shown.empty() || shown.back() != s) shown.push_back(s);
        // Keeps the first moment at which the button can be pressed; -1 means not seen yet.
        if (cancelAt < 0 && Screens::CanTap("cancelBtn")) cancelAt = t;
        Step();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_NEAR(cancelAt, 5.0, 0.15);
    EXPECT_TRUE(p->isTimeEnd);
    EXPECT_FLOAT_EQ(Fill(p), 0.0f);
    EXPECT_TRUE(answers->resurrect.empty()) << "time out alone ends nothing";
    EXPECT_TRUE(screens.Open(UIType::REVIVE));

    screens.Tap("cancelBtn");
    StepSeconds(0.2);
    EXPECT_EQ(answers->resurrect, std::vector<bool>{false});
    EXPECT_FALSE(screens.Open(UIType::REVIVE));
}

TEST_F(RevivePanelTest, ThreeTapsBringTheCancelChoiceAfterAboutTwoSeconds) {
    RevivePanel* p = Open();
    Step(2);
    // Each tap takes about a second off: 5 - 3 leaves 2, and the cancel choice then appears about
    // 2 s later.
    for (int i = 0; i < 3; ++i) screens.Tap("touchArea");
    EXPECT_LT(p->reviveTime, 2.05f);
    double cancelAt = -1;
    for (double t = 0; t < 4.0 && cancelAt < 0; t += platform().fixedDelta()) {
        if (Screens::CanTap("cancelBtn")) cancelAt = t;
        Step();
    }
    EXPECT_NEAR(cancelAt, 2.0, 0.25);
    // Taps once time is out keep it at zero.
    screens.Tap("touchArea");
    EXPECT_FLOAT_EQ(p->reviveTime, 0.0f);
    EXPECT_FLOAT_EQ(Fill(p), 0.0f);
}

TEST_F(RevivePanelTest, OneHundredTwentyCoinsReviveToZeroAndCountOneRevive) {
    // Exactly the price, so the balance must reach 0 without the shop opening. The next test has
    // one coin less and goes the other way.
    PlayerLocalData::SetCoin(120);
    const int videos = TaskValue(kVideoTask), revives = TaskValue(kReviveTask);
    Open();
    StepSeconds(0.5);
    screens.Tap("coinBtn");
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(answers->resurrect, std::vector<bool>{true});
    EXPECT_EQ(TaskValue(kReviveTask), revives + 1);
    // A revive paid with coins must not count as a watched video.
    EXPECT_EQ(TaskValue(kVideoTask), videos);
    EXPECT_FALSE(screens.Open(UIType::REVIVE));
    EXPECT_FALSE(screens.Open(UIType::COINSHOP));
}

TEST_F(RevivePanelTest, OneHundredNineteenCoinsOpenTheShopAndSpendNothing) {
    PlayerLocalData::SetCoin(119);
    Open();
    StepSeconds(0.5);
    screens.Tap("coinBtn");
    StepSeconds(0.5);
    EXPECT_EQ(PlayerLocalData::Coin(), 119);
    EXPECT_TRUE(screens.Open(UIType::COINSHOP));
    // The shop opens over the offer without replacing it, and no answer has been posted, so the
    // player can still choose.
    EXPECT_TRUE(screens.Open(UIType::REVIVE));
    EXPECT_TRUE(answers->resurrect.empty());
}

TEST_F(RevivePanelTest, AVideoReviveCountsAVideoAndARevive_AfterTheCountdownRanOutToo) {
    const int videos = TaskValue(kVideoTask), revives = TaskValue(kReviveTask);
    Open();
    // Six seconds take the offer past its countdown, to show that the video choice outlives it.
    StepSeconds(6.0);
    ASSERT_TRUE(Screens::CanTap("cancelBtn"));
    WatchVideo("videoBtn", false);
    EXPECT_TRUE(answers->resurrect.empty()) << "not watched: the offer stays";
    EXPECT_TRUE(screens.Open(UIType::REVIVE));
    WatchVideo("videoBtn");
    EXPECT_EQ(answers->resurrect, std::vector<bool>{true});
    // Two videos were started but only the one watched to the end counts, and the same goes for
    // the revive.
    EXPECT_EQ(TaskValue(kVideoTask), videos + 1);
    EXPECT_EQ(TaskValue(kReviveTask), revives + 1);
    EXPECT_FALSE(screens.Open(UIType::REVIVE));
}

TEST_F(RevivePanelTest, StartingOverPostsRestartAndClosesTheOffer) {
    Open();
    StepSeconds(0.5);
    screens.Tap("restartBtn");
    StepSeconds(0.2);
    EXPECT_EQ(answers->restarts, 1);
    // Starting over is a separate event; it must not also be posted as a declined revive.
    EXPECT_TRUE(answers->resurrect.empty());
    EXPECT_FALSE(screens.Open(UIType::REVIVE));
}

// Over a real run: the run controller opens the offer at each death and acts on its answers.
class ReviveOverARunTest : public ReviveRunTest {};

TEST_F(ReviveOverARunTest, ASecondDeathInTheSameRunGetsAFreshCountdown) {
    PlayerLocalData::SetCoin(300);
    Play(runtest::Beats(40));
    // Waiting for two landings makes sure that the run is under way before the ball is steered
    // off.
    ASSERT_TRUE(RunUntil([&] { return landings >= 2; }, 5.0));
    steerer->offset = 0.6f;  // beside the next tile: the ball falls
    ASSERT_TRUE(RunUntil([&] { return screens.Open(UIType::REVIVE); }, 3.0));
    // Steering is put back on the tiles now, otherwise the revived ball would miss again at once.
    steerer->offset = 0.0f;
    auto* p = screens.Panel<RevivePanel>(UIType::REVIVE);
    // The first countdown is left to run out on purpose. The same panel pointer is read after the
    // second death, so a leftover isTimeEnd or a time of zero would show there.
    StepSeconds(6.0);
    ASSERT_TRUE(p->isTimeEnd);
    screens.Tap("coinBtn");
    // 300 - 120 leaves 180. The same figure at the end of the test shows that declining costs
    // nothing.
    EXPECT_EQ(PlayerLocalData::Coin(), 180);
    ASSERT_TRUE(RunUntil([&] { return gm->IsCanTouch; }, 1.0)) << "revived: the run takes touch again";
    EXPECT_FALSE(gm->track.normalBlocks.empty());

    GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
    // Counting from here asks for two new landings after the revive before the second fall is
    // forced.
    const int before = landings;
    ASSERT_TRUE(RunUntil([&] { return landings > before + 1; }, 5.0));
    steerer->offset = 0.6f;
    ASSERT_TRUE(RunUntil([&] { return screens.Open(UIType::REVIVE); }, 3.0));
    EXPECT_FALSE(p->isTimeEnd);
    // A fresh countdown starts at 5; the margin allows for the frames that pass before the open
    // panel is noticed.
    EXPECT_GT(p->reviveTime, 4.8f);
    EXPECT_EQ(TextOf(p->timeText), "5");
    EXPECT_FALSE(Screens::CanTap("cancelBtn"));
    StepSeconds(5.5);
    screens.Tap("cancelBtn");
    // An empty track is the sign that the run has ended, whereas after the revive above it still
    // held blocks.
    ASSERT_TRUE(RunUntil([&] { return gm->track.normalBlocks.empty(); }, 2.0)) << "declined: the run ends";
    EXPECT_EQ(PlayerLocalData::Coin(), 180);
}

// The trial's video leaves one run owed; the next run set up wears theme 5, the one after draws.
TEST_F(ReviveOverARunTest, TheTrialDressesTheNextRunInThemeFiveOnce) {
    // The owed run is set directly, so no video is needed here.
    PlayerLocalData::SetTrialThemeNum(1);
    std::vector<int> loaded;
    // This component only serves as the owner of the listener below; its own records are not read.
    auto* w = Engine::SceneObject::Create("watch")->AddComponent<Answers>();
    RunIndexBus::AddListener(RunEvent::DressingLoaded, Engine::Ref<Engine::Component>(w),
                             [&](Engine::Component*, const int& i) { loaded.push_back(i); });
    Play(runtest::Beats(6), "normal", false);
    // Setting up the run loads one dressing and uses up the owed trial, so the counter is back at
    // 0 before the ball moves.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], TrialTheme::kDressing);
    EXPECT_EQ(PlayerLocalData::TrialThemeNum(), 0);
    // A fixed seed makes the six draws that follow the same on every test run.
    RunRandom::Seed(3);
    for (int i = 0; i < 6; ++i) Play(runtest::Beats(6), "normal", false);
    int trial = 0;
    // Counts from index 1 to leave out the trial run itself; each comparison adds 0 or 1. Chance
    // may still draw the trial's theme in some later runs, so the test only demands that not all
    // six wear it.
    for (size_t i = 1; i < loaded.size(); ++i) trial += loaded[i] == TrialTheme::kDressing;
    EXPECT_LT(trial, 6) << "later runs draw their dressing again";
    EXPECT_EQ(PlayerLocalData::TrialThemeNum(), 0);
}

// Autoplay without revives hurries the countdown with taps on the ring and takes the cancel
// choice as soon as it shows: well before the 5 s run out.
TEST_F(ReviveOverARunTest, AutoplayDecliningHurriesTheCountdownAndCancels) {
    auto* reviver = Engine::SceneObject::Create("reviver")->AddComponent<AutoReviver>();
    // With revives switched off the reviver declines the offer, and each outcome is reported
    // through onAnswered.
    reviver->answerRevives = false;
    std::vector<AutoReviver::Record> answered;
    reviver->onAnswered = [&](const AutoReviver::Record& r) { answered.push_back(r); };
    Play(runtest::Beats(40));
    ASSERT_TRUE(RunUntil([&] { return landings >= 2; }, 5.0));
    steerer->offset = 0.6f;
    // The limit of 8 s covers the fall as well as the offer; the time of the offer alone is
    // checked below.
    ASSERT_TRUE(RunUntil([&] { return !answered.empty(); }, 8.0));
    EXPECT_FALSE(answered[0].revived);
    EXPECT_EQ(answered[0].answer, AutoReviver::Answer::Decline);
    // Without the taps the cancel choice would take about 5 s to appear, so under 3.5 s proves
    // that the countdown was hurried.
    EXPECT_LT(answered[0].offerSeconds, 3.5);
    ASSERT_TRUE(RunUntil([&] { return gm->track.normalBlocks.empty(); }, 1.0)) << "declined: the run ends";
    EXPECT_FALSE(reviver->busy());
}

}  // namespace
