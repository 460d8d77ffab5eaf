/*
 * Drives the ad controller against two hand-operated networks and a fake in-house player, then
 * checks who showed an ad, what the caller was answered and which analytics events were written.
 * The first fixture leaves the initial loads pending, so each test decides by filling or refusing
 * them how far a request falls through the sources. The second fixture replaces the connectivity
 * check with one that answers on demand, and measures the time between check starts. Results that
 * need frames to arrive are read only after stepping the engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AdTestSupport.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIBase.h"
#include "Panel/UIManager.h"

using namespace adtest;

namespace {

// One reward callback as received; the defaulted comparison lets whole answer lists be compared,
// so an extra or missing callback fails too.
struct Answer {
    bool success;
    AdType source;
    bool operator==(const Answer&) const = default;
};

// The three sources behind the controller: the first network, the second, the in-house player.
class AdControllerTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        // Fixed at noon so that the in-house pacing test can place its last watch relative to it.
        SetNow(2024, 3, 7, 12, 0);
        controller = AddService<AdController>();
        video = AddService<VideoAdManager>(videoNet);
        admob = AddService<AdmobManager>(admobNet);
        panel = InHouse();
        Step(1);
    }
    AdController::RewardCallback Record() {
        // Appends instead of overwriting, so a callback that fires twice shows up as two answers.
        return [this](bool ok, AdType t) { answers.push_back({ok, t}); };
    }
    // Every load of the first network comes back empty; its retries wait.
    void FirstNetworkEmpty() {
        // Both formats are refused because a loaded full-screen ad would also serve a reward
        // request.
        admobNet->Last(kRewarded)->NoFill();
        admobNet->Last(kInter)->NoFill();
        Step(1);
    }
    // The second network answers its pending rewarded load.
    void SecondNetwork(bool fills) {
        // Takes the newest ad, so after a show this answers the replacement load and not the ad
        // already shown.
        auto ad = videoNet->Last(kRewarded);
        fills ? ad->Fill() : ad->NoFill();
        Step(1);
    }
    // Event names logged from position `from` on. The start is clamped to the list's size, so a
    // shorter log gives an empty result and not an invalid range.
    std::vector<std::string> Since(size_t from) {
        auto all = EventNames();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }

    std::shared_ptr<FakeAdNetwork> admobNet = std::make_shared<FakeAdNetwork>();
    std::shared_ptr<FakeAdNetwork> videoNet = std::make_shared<FakeAdNetwork>();
    AdController* controller = nullptr;
    VideoAdManager* video = nullptr;
    AdmobManager* admob = nullptr;
    FakeAdsPanel* panel = nullptr;
    std::vector<Answer> answers;
};

TEST_F(AdControllerTest, AFullScreenAdIsPreferredAndTheRewardedVideoStaysLoaded) {
    auto inter = admobNet->Last(kInter);
    auto rewarded = admobNet->Last(kRewarded);
    inter->Fill();
    rewarded->Fill();
    Step(1);
    controller->_ShowRewardAd(Record(), "video_get_coin_main", "");
    EXPECT_EQ(inter->shows, 1);
    EXPECT_EQ(rewarded->shows, 0);
    EXPECT_TRUE(rewarded->IsLoaded());
    // No reward event is raised here, yet the answer below is true: for a full-screen ad, closing
    // it is enough.
    inter->Watch(false);
    StepSeconds(0.3);
    EXPECT_EQ(answers, (std::vector<Answer>{{true, AdType::Admob}}));
    auto events = Analytics();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "AdMobInterRewardAdShowComplete");
    EXPECT_EQ(events.back().label, "video_get_coin_main");
    // The next request gets the video that waited.
    controller->_ShowRewardAd(Record(), "video_revive", "");
    EXPECT_EQ(rewarded->shows, 1);
    rewarded->Watch(true);
    StepSeconds(0.3);
    EXPECT_EQ(answers.back(), (Answer{true, AdType::Admob}));
    EXPECT_EQ(EventNames().back(), "AdMobRewardAdShowComplete");
}

TEST_F(AdControllerTest, NothingLoadedPlaysTheInHouseAdAndTheSecondNetworkStartsLoading) {
    // With both networks refused, the request ends at the in-house player. It also starts one new
    // load on the second network, so the count of made ads goes up by exactly one.
    FirstNetworkEmpty();
    SecondNetwork(false);
    ASSERT_FALSE(video->isCachingReward);
    const int made = videoNet->Made(kRewarded);
    // Setup may already have logged events, so only those after this point are compared.
    const size_t before = EventNames().size();
    controller->_ShowRewardAd(Record(), "video_get_coin_gameover", "");
    EXPECT_EQ(panel->showings, 1);
    EXPECT_EQ(panel->lastType, IAdsPanel::AdType::VIDEO);
    EXPECT_EQ(videoNet->Made(kRewarded), made + 1);
    EXPECT_TRUE(video->isCachingReward);
    EXPECT_EQ(Since(before),
              (std::vector<std::string>{"VideoAd RewardAd Show Fail", "AdMobRewardAdShowFail"}));
    // The in-house answer arrives inside Close, so no frame is stepped before checking it.
    panel->Close(true);
    EXPECT_EQ(answers, (std::vector<Answer>{{true, AdType::OurAd}}));
    EXPECT_EQ(EventNames().back(), "OurAdsRewardAdShowComplete");
}

TEST_F(AdControllerTest, WhileTheSecondNetworkLoadsTheInHouseAdPlaysWithoutItsFailEvent) {
    FirstNetworkEmpty();
    // The second network's first load is deliberately left unanswered. The request must neither
    // start another load nor log the AdMobRewardAdShowFail event that the previous test expects
    // when nothing is loading.
    ASSERT_TRUE(video->isCachingReward);
    const int made = videoNet->Made(kRewarded);
    const size_t before = EventNames().size();
    controller->_ShowRewardAd(Record(), "video_get_coin_daily", "");
    EXPECT_EQ(panel->showings, 1);
    EXPECT_EQ(videoNet->Made(kRewarded), made) << "its load goes on";
    EXPECT_EQ(Since(before), std::vector<std::string>{"VideoAd RewardAd Show Fail"});
    panel->Close(false);
    EXPECT_EQ(answers, (std::vector<Answer>{{false, AdType::OurAd}}));
    EXPECT_EQ(EventNames().back(), "OurAdsRewardAdShowFail");
}

TEST_F(AdControllerTest, ALoadedSecondNetworkShowsItsVideoAndASkippedOneAnswersNothing) {
    FirstNetworkEmpty();
    SecondNetwork(true);
    auto shown = videoNet->Last(kRewarded);
    controller->_ShowRewardAd(Record(), "unlockSkin", "1003");
    EXPECT_EQ(shown->shows, 1);
    EXPECT_EQ(panel->showings, 0);
    // A different newest ad right after the show means the replacement was requested before the
    // first video was closed.
    EXPECT_NE(videoNet->Last(kRewarded), shown) << "the next one loads";
    // Closed without the reward event: this network then gives no answer at all, not even false,
    // unlike the in-house player.
    shown->Watch(false);
    Step(2);
    EXPECT_TRUE(answers.empty());

    SecondNetwork(true);
    auto next = videoNet->Last(kRewarded);
    controller->_ShowRewardAd(Record(), "unlockSkin", "1003");
    next->Watch(true);
    Step(2);
    EXPECT_EQ(answers, (std::vector<Answer>{{true, AdType::VideoAd}}));
    auto events = Analytics();
    EXPECT_EQ(events.back().name, "VideoAdRewardAdShowComplete");
    EXPECT_EQ(events.back().value, "1003");
}

TEST_F(AdControllerTest, EventsCarryThePlacementAndTheDetailWhenThereIsOne) {
    // Sends each request past both networks to the in-house player and closes it unwatched, so the
    // events logged along the whole way are checked for the same label and value.
    FirstNetworkEmpty();
    struct Case {
        const char* placement;
        const char* detail;
        const char* value;  // two-part events pair the label with "default"
    } cases[] = {{"video_revive", "", "default"}, {"openBox", "3", "3"}, {"theme_video", "1007", "1007"}};
    for (const auto& c : cases) {
        const size_t before = Analytics().size();
        controller->_ShowRewardAd(Record(), c.placement, c.detail);
        panel->Close(false);
        auto events = Analytics();
        // Without this, a request that logged nothing would pass, because the loop below would
        // have nothing to check.
        ASSERT_GT(events.size(), before);
        for (size_t i = before; i < events.size(); ++i) {
            EXPECT_TRUE(events[i].hasLabel) << events[i].name;
            EXPECT_EQ(events[i].label, c.placement) << events[i].name;
            EXPECT_EQ(events[i].value, c.value) << events[i].name;
        }
    }
}

TEST_F(AdControllerTest, AnInHouseRefusalAnswersFalseAtOnceWithTheToast) {
    FirstNetworkEmpty();
    // Three watches with the last at 11:00, one hour before the fixture's noon clock, make the
    // in-house manager refuse; the panel is never shown and the answer comes without a step.
    OurAdsManager::Instance()->dailyWatchCount = 3;
    OurAdsManager::Instance()->lastDailyWatchOurAdsTime = "202403071100";
    controller->_ShowRewardAd(Record(), "video_get_coin_shop", "");
    EXPECT_EQ(panel->showings, 0);
    EXPECT_EQ(answers, (std::vector<Answer>{{false, AdType::OurAd}}));
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::UIType::TIP));
    EXPECT_EQ(EventNames().back(), "OurAdsRewardAdShowFail");
}

TEST_F(AdControllerTest, TheInterstitialCallsBackBeforeItReturns) {
    // No ad has been filled and no frame runs before the check, so the true answer comes from the
    // call itself and not from an ad being watched. The callback also stays stored afterwards.
    bool called = false;
    controller->_ShowInterstitialAd([&](bool ok, AdType t) {
        called = true;
        EXPECT_TRUE(ok);
        EXPECT_EQ(t, AdType::Admob);
    });
    EXPECT_TRUE(called);
    EXPECT_TRUE(controller->actionInterFun);
}

TEST_F(AdControllerTest, AFullScreenAdInEitherNetworkCountsAsLoaded) {
    EXPECT_FALSE(controller->IsInterstitialLoaded());
    videoNet->Last(kInter)->Fill();
    EXPECT_TRUE(controller->IsInterstitialLoaded());
    // Unloaded by hand so that the last check can only pass through the other network.
    videoNet->Last(kInter)->loaded = false;
    admobNet->Last(kInter)->Fill();
    Step(1);
    EXPECT_TRUE(controller->IsInterstitialLoaded());
}

// ---- The network watch ----

class NetworkWatchTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        // A stand-in notice: the real one is a screen above this module.
        Engine::Resources::RegisterTemplate("UIPanel/CheckNetPanel", [](Engine::Transform* parent) {
            auto* root = Engine::SceneObject::CreateWith<Engine::RectTransform>("CheckNetPanel", parent);
            auto* p = root->AddComponent<UIBase>();
            p->canvasGroup = root->AddComponent<Engine::CanvasGroup>();
            return root;
        });
        // Installed before the controller is added, so that even the first check is the fake one.
        // It notes the start time, keeps the callback and finishes; the test decides when, or
        // whether, the answer comes.
        AdController::SetConnectivityCheck([this](std::function<void(bool)> done) -> Engine::Routine {
            starts.push_back(Engine::Time::time);
            pending = std::move(done);
            co_return;
        });
        controller = AddService<AdController>();
    }
    // Answers the running check.
    void Answer(bool connected) {
        ASSERT_TRUE(pending);
        // Emptied before the call, so a check started from inside the callback would not have its
        // own pending answer wiped.
        auto done = std::move(pending);
        pending = nullptr;
        done(connected);
    }
    // Runs until the next check starts (or `limit` seconds pass).
    double NextStart(double limit = 100) {
        // Steps one frame at a time and returns the new start's time, or -1 when the limit passes
        // without one. Times are therefore exact only to a frame, which the 0.05 s tolerances
        // allow for.
        const size_t n = starts.size();
        const double from = Engine::Time::time;
        while (starts.size() == n && Engine::Time::time - from < limit) Step(1);
        return starts.size() == n ? -1 : starts.back();
    }
    bool NoticeUp() { return UIManager::Instance()->IsActive(UIManager::UIType::CHECKNET); }

    AdController* controller = nullptr;
    std::vector<double> starts;
    std::function<void(bool)> pending;
};

TEST_F(NetworkWatchTest, ThreeFailuresTenSecondsApartPutTheNoticeUpAtTheFourthCheckUntilOnePasses) {
    ASSERT_GE(NextStart(), 0);
    EXPECT_LT(starts[0], 0.05) << "the first check starts on the first frame";
    // With the first check at about 0 s, failures bring the next starts at about 10, 20 and 30 s.
    // The notice is still down after the starts at 10 and 20 and goes up with the one at 30.
    for (int failure = 1; failure <= 3; ++failure) {
        Answer(false);
        const double at = NextStart();
        EXPECT_NEAR(at - starts[starts.size() - 2], 10.0, 0.05) << "after failure " << failure;
        EXPECT_EQ(NoticeUp(), failure == 3) << "after failure " << failure;
    }
    EXPECT_EQ(controller->networkFailedTimes, 3);
    // Each further check start while it fails puts it up again.
    Answer(false);
    // Hidden by hand, so finding it up again proves that the next check start reopened it and that
    // it did not merely stay.
    UIManager::Instance()->HidePanel(UIManager::UIType::CHECKNET, false);
    NextStart();
    EXPECT_TRUE(NoticeUp());
    // The first check that passes takes it down; the next one starts 60 s after this one.
    Answer(true);
    EXPECT_FALSE(NoticeUp());
    EXPECT_EQ(controller->networkFailedTimes, 0);
    // The interval runs from start to start: a passing check begun at about 40 s is followed by
    // one at about 100 s.
    const double passedStart = starts.back();
    EXPECT_NEAR(NextStart() - passedStart, 60.0, 0.05);
    EXPECT_FALSE(NoticeUp());
}

TEST_F(NetworkWatchTest, ACheckThatNeverAnswersIsFollowedThirtySecondsLater) {
    NextStart();
    // The first check's callback is never called, so only the controller's own waiting limit can
    // bring the second start.
    EXPECT_NEAR(NextStart(), starts[0] + 30.0, 0.05);
}

TEST_F(NetworkWatchTest, ALoadedFullScreenAdKeepsTheNoticeDown) {
    auto net = std::make_shared<FakeAdNetwork>();
    AddService<AdmobManager>(net);
    net->Last(kInter)->Fill();
    NextStart();
    // Four failures go one past the count at which the notice appears in the first watch test, so
    // only the loaded ad can be keeping it down.
    for (int i = 0; i < 4; ++i) {
        Answer(false);
        NextStart();
    }
    EXPECT_GE(controller->networkFailedTimes, 3);
    EXPECT_FALSE(NoticeUp());
}

}  // namespace
