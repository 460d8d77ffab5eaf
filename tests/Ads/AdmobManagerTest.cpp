/*
 * Drives AdmobManager against a fake ad network whose events the tests raise by hand. The fixture
 * registers the manager as a service, and by the time a test body runs one rewarded and one
 * full-screen load are already under way. Ad events are only queued when raised, so a test has to
 * step frames before the manager's flags, replacement loads and reward answers change. Two kinds
 * of evidence recur: how many ads the fake was asked to make, and what the reward callback
 * received.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AdTestSupport.h"
#include "Ads/AdmobID.h"
#include "Ads/AdmobManager.h"
#include "Engine/Core/Time.h"

using namespace adtest;
using RewardType = AdmobManager::RewardType;

namespace {

class AdmobManagerTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        net = std::make_shared<FakeAdNetwork>();
        admob = AddService<AdmobManager>(net);
    }
    // The first network's two ads answer their loads.
    void FillBoth() {
        // ASSERT_TRUE leaves the function it stands in, so this helper has to return void.
        auto rewarded = net->Last(kRewarded), inter = net->Last(kInter);
        ASSERT_TRUE(rewarded && inter);
        rewarded->Fill();
        inter->Fill();
        Step(2);
    }
    // Shared with the manager, so the test can reach the very ads the manager is using.
    std::shared_ptr<FakeAdNetwork> net;
    AdmobManager* admob = nullptr;
    // Answers are collected in a list rather than a flag, so comparing with a one-element list
    // also proves that the callback ran exactly once.
    std::vector<bool> results;
};

TEST_F(AdmobManagerTest, InitTwiceStartsOneSeriesOfLoadsWithTheStandardRequest) {
    // The set-up has already started the manager, so these calls are repeats and must add neither
    // a network start nor a load.
    admob->Init();
    admob->Init();
    EXPECT_EQ(net->inits, 1);
    EXPECT_EQ(net->appId, AdmobID::ApplicationId);
    ASSERT_EQ(net->Made(kRewarded), 1);
    ASSERT_EQ(net->Made(kInter), 1);
    for (auto f : {kRewarded, kInter}) {
        auto ad = net->Last(f);
        EXPECT_EQ(ad->loads, 1);
        EXPECT_EQ(ad->lastRequest.keywords, std::vector<std::string>{"game"});
        EXPECT_EQ(ad->lastRequest.extras.at("color_bg"), "9B30FF");
    }
    EXPECT_EQ(net->Last(kRewarded)->adUnitId(), AdmobID::RewardedUnitId);
    EXPECT_EQ(net->Last(kInter)->adUnitId(), AdmobID::InterstitialUnitId);
    EXPECT_TRUE(admob->isCachingReward);
    EXPECT_TRUE(admob->isCachingInter);
}

TEST_F(AdmobManagerTest, AWatchedVideoAnswersTrueAQuarterSecondAfterItClosesAndTheNextLoadsAtTheClose) {
    int loadedCalls = 0;
    admob->loadRewardedAdSuccess = [&] { ++loadedCalls; };
    FillBoth();
    EXPECT_FALSE(admob->isCachingReward);
    EXPECT_EQ(loadedCalls, 1);
    ASSERT_TRUE(admob->IsAdRewardReceive());
    // Taken before the show, because after the close Last() returns the replacement video.
    auto shown = net->Last(kRewarded);
    ASSERT_TRUE(admob->ShowRewardedAd([&](bool r) { results.push_back(r); }));
    EXPECT_EQ(shown->shows, 1);
    shown->Watch(true);
    Step(1);
    // At the close: a new video is on its way, the answer is not yet.
    EXPECT_EQ(net->Made(kRewarded), 2);
    EXPECT_EQ(net->Last(kRewarded)->loads, 1);
    EXPECT_TRUE(admob->isCachingReward);
    EXPECT_TRUE(results.empty());
    // 0.2 s after the close is still inside the quarter-second delay; the 0.1 s that follows
    // brings it to 0.3 s and past it.
    StepSeconds(0.2);
    EXPECT_TRUE(results.empty());
    StepSeconds(0.1);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(admob->ShowVideoRewardFun);
    // The old video's handlers were detached: a stray event of it changes nothing.
    shown->OnAdClosed.Invoke();
    StepSeconds(0.5);
    EXPECT_EQ(net->Made(kRewarded), 2);
}

TEST_F(AdmobManagerTest, AVideoClosedEarlyAnswersFalse) {
    FillBoth();
    ASSERT_TRUE(admob->ShowRewardedAd([&](bool r) { results.push_back(r); }));
    net->Last(kRewarded)->Watch(false);
    StepSeconds(0.4);
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(AdmobManagerTest, AFullScreenAdShownAsARewardPaysOnCloseHoweverShort) {
    FillBoth();
    auto shown = net->Last(kInter);
    ASSERT_TRUE(admob->IsLoadInterstitial());
    ASSERT_TRUE(admob->ShowRewardedAdWithInterstitial([&](bool r) { results.push_back(r); }));
    // No reward event is raised and no time passes between opening and closing, so the true answer
    // can come from the close alone.
    shown->OnAdOpening.Invoke();
    shown->OnAdClosed.Invoke();
    Step(1);
    EXPECT_TRUE(shown->destroyed);
    EXPECT_EQ(net->Made(kInter), 2);
    EXPECT_TRUE(admob->isCachingInter);
    StepSeconds(0.3);
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(AdmobManagerTest, AVideoThatFailsToShowAnswersNothingAndKeepsItsCallback) {
    FillBoth();
    ASSERT_TRUE(admob->ShowRewardedAd([&](bool r) { results.push_back(r); }));
    net->Last(kRewarded)->OnAdFailedToShow.Invoke("Code 0: Internal error.");
    // One second is four times the usual answer delay, so an empty list means that no answer was
    // scheduled.
    StepSeconds(1.0);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(admob->ShowVideoRewardFun);
}

TEST_F(AdmobManagerTest, NothingToShowGivesFalseAndQueriesStartALoadOnlyWhenNoneRuns) {
    EXPECT_FALSE(admob->IsAdRewardReceive());  // loading already: nothing new
    EXPECT_EQ(net->Made(kRewarded), 1);
    // A refused show reports through its return value only: the callback is not called, as the
    // empty list at the end confirms.
    EXPECT_FALSE(admob->ShowRewardedAd([&](bool r) { results.push_back(r); }));
    EXPECT_EQ(net->Made(kRewarded), 1);
    EXPECT_FALSE(admob->IsLoadInterstitial());
    EXPECT_EQ(net->Made(kInter), 1);
    // Asked to show a full-screen ad that is not there, it asks for a new one regardless.
    EXPECT_FALSE(admob->ShowRewardedAdWithInterstitial([&](bool r) { results.push_back(r); }));
    EXPECT_EQ(net->Made(kInter), 2);
    EXPECT_TRUE(results.empty());
}

TEST_F(AdmobManagerTest, TenFailuresInARowStopTheRetriesAndALaterQueryStartsAfreshAtOneSecond) {
    std::vector<double> waits;
    std::vector<RewardType> types{admob->curRewardType};
    for (int failure = 1; failure <= 10; ++failure) {
        // Growth beyond this count is how the loop notices that a retry has been made.
        const int made = net->Made(kRewarded);
        net->Last(kRewarded)->NoFill();
        Step(1);  // the failure reaches the main thread
        const double failedAt = Engine::Time::unscaledTime;
        while (net->Made(kRewarded) == made && Engine::Time::unscaledTime - failedAt < 25) Step(1);
        // The ninth wait is 17 s, so 25 s of silence means that the series has ended. Only the
        // tenth failure should get here, which leaves nine waits and ten types.
        if (net->Made(kRewarded) == made) break;
        waits.push_back(Engine::Time::unscaledTime - failedAt);
        types.push_back(admob->curRewardType);
    }
    ASSERT_EQ(waits.size(), 9u);
    // The waits grow by two seconds: 1, 3, 5 and so on up to 17 for the ninth retry. The tolerance
    // is there because time is only read between frames.
    for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], 2.0 * i + 1, 0.05) << "retry " << i + 1;
    // HIGH, then AUTO, HIGH, AUTO, ...
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(types[i], i % 2 ? RewardType::AUTO : RewardType::HIGH) << "attempt " << i + 1;
    EXPECT_FALSE(admob->isCachingReward);
    // The delay is back at its starting value; otherwise the next series would carry on with the
    // long waits of this one.
    EXPECT_FLOAT_EQ(admob->requestRewardAdDeltaTime, 1.0f);

    // A later query starts a new series, whose first retry comes after 1 s.
    EXPECT_FALSE(admob->IsAdRewardReceive());
    EXPECT_EQ(admob->curRewardType, RewardType::HIGH);
    const int made = net->Made(kRewarded);
    net->Last(kRewarded)->NoFill();
    Step(1);
    // 0.9 s and then 0.15 s more put the retry between 0.9 s and 1.05 s.
    StepSeconds(0.9);
    EXPECT_EQ(net->Made(kRewarded), made);
    StepSeconds(0.15);
    EXPECT_EQ(net->Made(kRewarded), made + 1);
}

TEST_F(AdmobManagerTest, TheRetryRotationAndTypesBeyondTheLastEndTheRequest) {
    EXPECT_EQ(AdmobManager::NextRewardType(RewardType::HIGH), RewardType::AUTO);
    EXPECT_EQ(AdmobManager::NextRewardType(RewardType::AUTO), RewardType::HIGH);
    // MID and LOW lead into the HIGH and AUTO pair but are not returned to: MID, LOW, HIGH, AUTO,
    // HIGH.
    EXPECT_EQ(AdmobManager::NextRewardType(RewardType::MID), RewardType::LOW);
    EXPECT_EQ(AdmobManager::NextRewardType(RewardType::LOW), RewardType::HIGH);
    const int made = net->Made(kRewarded);
    // The out-of-range type is still stored as the current one, but no ad is made for it.
    admob->RequestRewardedAd(static_cast<RewardType>(4));
    EXPECT_EQ(net->Made(kRewarded), made);
    EXPECT_EQ(static_cast<int>(admob->curRewardType), 4);
}

TEST_F(AdmobManagerTest, EventsRaisedOnAnotherThreadChangeTheWrapperOnTheMainThread) {
    auto ad = net->Last(kRewarded);
    std::thread sdk([ad] { ad->Fill(); });
    // Joining first guarantees that the event has been raised in full, so a flag that is still set
    // shows it is waiting for a frame and not merely late.
    sdk.join();
    // Handed over, not yet handled.
    EXPECT_TRUE(admob->isCachingReward);
    Step(1);
    EXPECT_FALSE(admob->isCachingReward);
}

}  // namespace
