/*
 * Tests the simulated ad network, the overlay it shows and the script that decides how a show
 * ends. A load finishes when the network is ticked after enough game time, and its events are
 * raised on the network's own thread, where a log records them in order. A show opens the single
 * overlay and takes its outcome from the script, so outcomes must be queued before Show() is
 * called. Time has to pass through the fixture's Run(), because stepping frames alone does not
 * tick the network.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "AdTestSupport.h"
#include "Ads/Simulated/SimulatedAd.h"
#include "Ads/Simulated/SimulatedAdNetwork.h"
#include "Ads/Simulated/SimulatedAdOverlay.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Button.h"
#include "Panel/UIManager.h"

using namespace adtest;
using Outcome = AdScript::Outcome;

namespace {

// What an ad raised, in order, and on which threads.
struct EventLog {
    // Events arrive on the network's thread while the test reads on its own, so Add() and Names()
    // both take this lock.
    std::mutex mutex;
    std::vector<std::string> names;
    // Runs parallel to the names: entry i is the thread that raised event i.
    std::vector<std::thread::id> threads;
    void Add(const std::string& n) {
        std::lock_guard lock(mutex);
        names.push_back(n);
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so a comparison works on a list that no longer changes.
    std::vector<std::string> Names() {
        std::lock_guard lock(mutex);
        return names;
    }
    // The handlers keep a pointer to this log, so it must outlive the events of the ad. Watching
    // the same ad twice would record each event twice.
    void Watch(IFullScreenAd& ad) {
        ad.OnAdLoaded.Add([this] { Add("loaded"); });
        ad.OnAdFailedToLoad.Add([this](const std::string& m) { Add("failedToLoad: " + m); });
        ad.OnAdOpening.Add([this] { Add("opening"); });
        ad.OnAdFailedToShow.Add([this](const std::string&) { Add("failedToShow"); });
        ad.OnUserEarnedReward.Add([this](const IFullScreenAd::Reward&) { Add("earned"); });
        ad.OnAdClosed.Add([this] { Add("closed"); });
        ad.OnAdDidRecordImpression.Add([this] { Add("impression"); });
        ad.OnAdPaid.Add([this](const IFullScreenAd::AdValue&) { Add("paid"); });
    }
};

class SimulatedAdNetworkTest : public AdTest {
protected:
    std::shared_ptr<SimulatedAdNetwork> Network(double loadSeconds = 2, double fill = 1,
                                                double seconds = 10) {
        SimulatedAdSettings s;
        s.name = "Test network";
        s.loadSeconds = loadSeconds;
        s.fillRate = fill;
        s.rewardedSeconds = seconds;
        s.interstitialSeconds = 4;
        // A fixed seed makes the random fills repeat from run to run.
        s.seed = 3;
        // Replaces the fixture's network, so Run() ticks only the latest one.
        network = SimulatedAdNetwork::Create(s);
        return network;
    }
    // Frames with the network's heartbeat, as its wrapper gives it.
    void Run(double seconds) {
        // The small allowance absorbs rounding in the summed frame times. If the frames of a
        // one-second run add up to 0.9999999995, the loop ends there instead of running one frame
        // more.
        const double end = Engine::Time::unscaledTime + seconds - 1e-9;
        while (Engine::Time::unscaledTime < end) {
            Step(1);
            // Tests that open an overlay directly have no network, and then only frames are run.
            if (network) network->Tick();
        }
    }
    std::shared_ptr<IFullScreenAd> Loaded(IFullScreenAd::Format f = kRewarded) {
        auto ad = network->CreateAd(f, "unit");
        // Every ad made here writes to the same log, and its load event is recorded too; tests
        // that check only the show clear the log afterwards.
        log.Watch(*ad);
        ad->LoadAd({});
        // The extra 0.1 s gives the event time to come through from the other thread. The ad is
        // returned whether or not it filled, so callers rely on a fill rate of 1.
        Run(network->settings().loadSeconds + 0.1);
        return ad;
    }
    std::shared_ptr<SimulatedAdNetwork> network;
    EventLog log;
};

TEST_F(SimulatedAdNetworkTest, ALoadTakesItsTimeOnTheGameClockAndAnswersOnTheNetworksThread) {
    Network(2.0, 1.0);
    auto ad = network->CreateAd(kRewarded, "unit");
    log.Watch(*ad);
    ad->LoadAd({});
    // 1.9 s and then 0.2 s more place the end of the load between 1.9 s and 2.1 s.
    Run(1.9);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(log.Names().empty());
    Run(0.2);
    EXPECT_TRUE(ad->IsLoaded());
    ASSERT_EQ(log.Names(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(log.threads[0], network->eventThread());
    EXPECT_NE(log.threads[0], std::this_thread::get_id());
}

TEST_F(SimulatedAdNetworkTest, LoadsFillAtTheConfiguredRate) {
    struct Case {
        double fill;
        // Rates of 0 and 1 must be exact. At 0.5 the expected number is 100 with a standard
        // deviation of about 7, so a band of 30 either way leaves more than four deviations.
        int low, high;  // fills out of 200
    } cases[] = {{0.0, 0, 0}, {1.0, 200, 200}, {0.5, 70, 130}};
    for (const auto& c : cases) {
        Network(0.5, c.fill);
        std::vector<std::shared_ptr<IFullScreenAd>> ads;
        // Atomic because the failure handlers run on the network's thread.
        std::atomic<int> failed{0};
        for (int i = 0; i < 200; ++i) {
            ads.push_back(network->CreateAd(kRewarded, "unit"));
            ads.back()->OnAdFailedToLoad.Add([&](const std::string& m) {
                EXPECT_EQ(m, "Code 3: No fill.");
                ++failed;
            });
            ads.back()->LoadAd({});
        }
        Run(0.6);
        int filled = 0;
        for (auto& a : ads) filled += a->IsLoaded();
        EXPECT_GE(filled, c.low) << "fill rate " << c.fill;
        EXPECT_LE(filled, c.high) << "fill rate " << c.fill;
        // Every load has to end one way or the other; a lost answer would make the sum fall short
        // of 200.
        EXPECT_EQ(filled + failed, 200);
    }
}

TEST_F(SimulatedAdNetworkTest, AnEmptyAdUnitIsRefused) {
    Network();
    auto ad = network->CreateAd(kRewarded, "");
    log.Watch(*ad);
    ad->LoadAd({});
    // Far less than the two-second load time, so the refusal does not wait for the load to run its
    // course.
    Run(0.2);
    ASSERT_EQ(log.Names().size(), 1u);
    EXPECT_NE(log.Names()[0].find("failedToLoad: Code 1"), std::string::npos);
}

TEST_F(SimulatedAdNetworkTest, ScriptedOutcomesDecideHowShowsEnd) {
    struct Case {
        Outcome outcome;
        std::vector<std::string> events;
        // The video lasts 10 s, so a complete show gets 10.6 s to earn and close. An early close
        // comes about 2 s in, long before the reward.
        double closedBy;  // seconds after the show
    } cases[] = {
        {Outcome::Complete, {"opening", "impression", "paid", "earned", "closed"}, 10.6},
        {Outcome::CloseEarly, {"opening", "impression", "paid", "closed"}, 2.1},
        {Outcome::FailToShow, {"failedToShow"}, 0.1},
    };
    for (const auto& c : cases) {
        Network(1.0, 1.0, 10.0);
        log.names.clear();
        auto ad = Loaded();
        // Removes the load event, so that the expected lists begin with the show.
        log.names.clear();
        AdScript::Next(c.outcome);
        ad->Show();
        // The overlay is there as soon as Show() returns, with no frame in between; a show
        // scripted to fail never opens one.
        EXPECT_EQ(SimulatedAdOverlay::Current() != nullptr, c.outcome != Outcome::FailToShow);
        Run(c.closedBy);
        EXPECT_EQ(log.Names(), c.events) << AdScript::Name(c.outcome);
        EXPECT_EQ(SimulatedAdOverlay::Current(), nullptr);
        EXPECT_FALSE(ad->IsLoaded()) << "an ad shows once";
    }
    // Each show took exactly the one outcome queued for it.
    EXPECT_EQ(AdScript::pending(), 0u);
}

TEST_F(SimulatedAdNetworkTest, AnEarlyCloseComesBeforeTheReward) {
    Network(1.0, 1.0, 10.0);
    auto ad = Loaded();
    AdScript::Next(Outcome::CloseEarly);
    ad->Show();
    // At 1.9 s the ad is still up and at 2.1 s it is gone, which places the early close near two
    // seconds.
    Run(1.9);
    ASSERT_NE(SimulatedAdOverlay::Current(), nullptr);
    EXPECT_FALSE(SimulatedAdOverlay::Current()->rewardEarned());
    Run(0.2);
    EXPECT_EQ(SimulatedAdOverlay::Current(), nullptr);
}

TEST_F(SimulatedAdNetworkTest, TheBackKeyIsTheAdsWhileItShows) {
    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    Network(1.0, 1.0, 3.0);
    auto ad = Loaded();
    AdScript::Next(Outcome::Complete);
    ad->Show();
    Run(0.5);
    ASSERT_NE(SimulatedAdOverlay::Current(), nullptr);
    EXPECT_TRUE(ui->BackKeyHeld());
    // Together with the first half second this is 4.5 s, enough for the 3 s video to end and
    // close, and the key is released with it.
    Run(4.0);
    EXPECT_EQ(SimulatedAdOverlay::Current(), nullptr);
    EXPECT_FALSE(ui->BackKeyHeld());
}

TEST_F(SimulatedAdNetworkTest, WithNoFillWhatIsHeldIsWithdrawnAndLoadsComeBackEmptyUntilTheNextCommand) {
    Network(1.0, 1.0);
    auto held = Loaded();
    ASSERT_TRUE(held->IsLoaded());
    AdScript::Next(Outcome::NoFill);
    // Checked without running a frame: withdrawal takes effect at once, unlike show outcomes,
    // which wait for the next show.
    EXPECT_FALSE(held->IsLoaded());
    log.names.clear();
    auto next = network->CreateAd(kRewarded, "unit");
    log.Watch(*next);
    next->LoadAd({});
    Run(1.1);
    EXPECT_FALSE(next->IsLoaded());
    EXPECT_EQ(log.Names(), std::vector<std::string>{"failedToLoad: Code 3: No fill."});
    // Any of the show commands would queue an outcome; this one is also seen to lift the no-fill
    // state, so the same ad object can load again after its failure.
    AdScript::Next(Outcome::Complete);
    next->LoadAd({});
    Run(1.1);
    EXPECT_TRUE(next->IsLoaded());
    EXPECT_FALSE(held->IsLoaded()) << "a withdrawn ad does not come back";
}

TEST_F(SimulatedAdNetworkTest, ShowsThatCannotRunFailToShow) {
    Network(1.0, 1.0);
    auto notLoaded = network->CreateAd(kRewarded, "unit");
    EventLog first;
    first.Watch(*notLoaded);
    // Shown without ever being loaded: the only event is the failure, and no overlay opens.
    notLoaded->Show();
    Run(0.1);
    EXPECT_EQ(first.Names(), std::vector<std::string>{"failedToShow"});
    EXPECT_EQ(SimulatedAdOverlay::Current(), nullptr);

    // One overlay at a time.
    auto a = Loaded();
    auto b = Loaded();
    // With nothing scripted this ad plays its full 10 s, so its overlay is still up when the
    // second ad tries to show.
    a->Show();
    // A log of its own keeps the second ad's events apart from those of the first, which share the
    // fixture's log.
    EventLog second;
    second.Watch(*b);
    b->Show();
    Run(0.1);
    EXPECT_EQ(second.Names(), std::vector<std::string>{"failedToShow"});
}

TEST_F(SimulatedAdNetworkTest, ADestroyedAdRaisesNothingMore) {
    Network(1.0, 1.0);
    auto ad = network->CreateAd(kRewarded, "unit");
    log.Watch(*ad);
    ad->LoadAd({});
    // Destroyed while the load is still pending. The run below goes past the one-second load time,
    // when the answer would have come.
    ad->Destroy();
    Run(1.2);
    EXPECT_TRUE(log.Names().empty());
    EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(SimulatedAdNetworkTest, ARewardedOverlayEarnsAtItsEndAndOnlyThenCanBeClosed) {
    int earned = 0, closed = 0;
    SimulatedAdOverlay::Options o;
    o.format = kRewarded;
    o.seconds = 10;
    o.networkName = "Test network";
    // Opened directly, without a network, so the callbacks run as plain calls that the test
    // counts.
    auto* overlay = SimulatedAdOverlay::Open(
        o, [&] { ++earned; }, [&] { ++closed; });
    // 4.5 s of 10 leave 5.5 s, and the countdown rounds up to 6.
    Run(4.5);
    EXPECT_EQ(overlay->countdownText(), "Reward in 6s");
    EXPECT_FALSE(overlay->canClose());
    auto* close = overlay->gameObject()->transform()->FindDeep("closeBtn");
    // The button exists from the start and is merely inactive, so it has to be found through the
    // hierarchy and not by being visible.
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->gameObject()->activeSelf());
    // The player cannot leave before the end: the button is not there and the ad stays.
    Run(5.6);
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(overlay->canClose());
    EXPECT_TRUE(close->gameObject()->activeSelf());
    EXPECT_EQ(overlay->countdownText(), "Reward earned");
    // Earning the reward does not close the ad; it waits for the player however long that takes.
    Run(5.0);
    EXPECT_EQ(closed, 0) << "nobody closed it: it stays";
    close->gameObject()->GetComponent<Engine::Button>()->onClick.Invoke();
    EXPECT_EQ(closed, 1);
    // Closing must not pay a second time.
    EXPECT_EQ(earned, 1);
    Step(1);
    EXPECT_EQ(SimulatedAdOverlay::Current(), nullptr);
}

TEST_F(SimulatedAdNetworkTest, AFullScreenOverlayNeverEarnsAndClosesOnceItsTimeIsUp) {
    int earned = 0, closed = 0;
    SimulatedAdOverlay::Options o;
    o.format = kInter;
    o.seconds = 4;
    auto* overlay = SimulatedAdOverlay::Open(
        o, [&] { ++earned; }, [&] { ++closed; });
    // One second of the four is left. The wording differs from a rewarded ad because there is only
    // a close to wait for.
    Run(3.0);
    EXPECT_EQ(overlay->countdownText(), "Close in 1s");
    EXPECT_FALSE(overlay->canClose());
    Run(1.1);
    EXPECT_TRUE(overlay->canClose());
    // Calls the overlay directly instead of pressing its button; the close is reported before the
    // call returns.
    overlay->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(earned, 0);
}

TEST_F(SimulatedAdNetworkTest, AHeadlessShowWithNothingScriptedPlaysToTheEnd) {
    Network(1.0, 1.0, 6.0);
    auto ad = Loaded();
    log.names.clear();
    ad->Show();
    // The video lasts 6 s, and the rest leaves room for the automatic close. An empty script thus
    // behaves like a scripted complete show.
    Run(6.7);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"opening", "impression", "paid", "earned", "closed"}));
}

TEST_F(SimulatedAdNetworkTest, StartUpReportsItsAdapters) {
    Network();
    std::vector<IAdNetwork::AdapterStatus> seen;
    // Guards the list in case the callback comes on the network's thread, as the ad events do.
    std::mutex m;
    network->Initialize("app", [&](const std::vector<IAdNetwork::AdapterStatus>& s) {
        std::lock_guard lock(m);
        seen = s;
    });
    Run(0.2);
    EXPECT_TRUE(network->initialized());
    std::lock_guard lock(m);
    EXPECT_TRUE(seen.empty()) << "this network's settings name no adapters";
}

TEST(AdScriptTest, WordsAndQueue) {
    // The script is shared by the whole process, so it is cleared here and again at the end to
    // keep outcomes from passing between tests.
    AdScript::Clear();
    std::string error;
    EXPECT_FALSE(AdScript::Command("maybe", &error));
    EXPECT_NE(error.find("complete, early, fail or nofill"), std::string::npos);
    // These words queue one outcome each, and the shows take them in the same order.
    for (const char* w : {"complete", "early", "fail"}) EXPECT_TRUE(AdScript::Command(w));
    EXPECT_EQ(AdScript::pending(), 3u);
    // Switches a state on and takes no place in the queue: the outcomes queued before it still
    // come out next, unchanged.
    EXPECT_TRUE(AdScript::Command("nofill"));
    EXPECT_TRUE(AdScript::NoFill());
    EXPECT_EQ(AdScript::TakeShowOutcome(), Outcome::Complete);
    EXPECT_EQ(AdScript::TakeShowOutcome(), Outcome::CloseEarly);
    // Does two things: it lifts the no-fill state and joins the back of the queue, behind the fail
    // still waiting there.
    EXPECT_TRUE(AdScript::Command("complete"));
    EXPECT_FALSE(AdScript::NoFill());
    EXPECT_EQ(AdScript::TakeShowOutcome(), Outcome::FailToShow);
    EXPECT_EQ(AdScript::TakeShowOutcome(), Outcome::Complete);
    // An empty queue gives no value, so a caller can tell an unscripted show from a scripted one.
    EXPECT_EQ(AdScript::TakeShowOutcome(), std::nullopt);
    AdScript::Clear();
}

}  // namespace
