/*
 * Follows a reward request from a screen through the ad services to its callback, and checks that
 * watched videos count towards an achievement. The fixture replaces the game's task data with a
 * single video achievement and connects AdmobManager to a fake network. Each test with an ad
 * controller compares the achievement's progress before and after, so the starting value does not
 * matter. Answers and counts appear only after frames have been stepped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "AdTestSupport.h"
#include "Ads/RewardedVideo.h"
#include "Engine/Resources/Resources.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"

using namespace adtest;

namespace {

class Screen : public Engine::Component {};

class RewardedVideoTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        SetNow(2024, 3, 7, 12, 0);
        // One achievement that counts watched videos, in a resource folder of the test's own.
        previousRoot_ = Engine::Resources::Root();
        const std::string root = dataDir() + "/Res";
        std::filesystem::create_directories(root + "/GameData");
        std::ofstream(root + "/GameData/task.json")
            << R"([{"id": 103, "sec": "Watch {0} videos", "taskNum": 10, "rewardNum": 5, "isAchievement": 1,)"
               R"( "type": 3, "rewardType": 1}])";
        // The new root replaces the old one for every resource lookup, so the real fonts are
        // linked in beside the test's own task file.
        std::filesystem::create_directory_symlink(previousRoot_ + "/Fonts", root + "/Fonts");
        // Has to come before the profile data and the services are set up, so that whatever they
        // look up is found in the test's folder.
        Engine::Resources::SetRoot(root);
        PlayerLocalData::InitData();
        AddService<AdController>();
        admob = AddService<AdmobManager>(net);
        screen = Engine::SceneObject::Create("Screen")->AddComponent<Screen>();
        Step(1);
    }
    void TearDown() override {
        // The root is global to the process; left in place, it would point later tests at this
        // test's folder.
        Engine::Resources::SetRoot(previousRoot_);
        AdTest::TearDown();
    }
    // The result of FindTask is used unchecked, so the id must match the one written to task.json.
    int VideosCounted() { return TaskManager::Instance()->FindTask(kVideoAchievement)->completeValue; }
    // The first network has a rewarded video and no full-screen ad.
    std::shared_ptr<FakeAd> RewardedReady() {
        // With the full-screen ad unfilled, only the rewarded video can serve the request.
        net->Last(kInter)->NoFill();
        auto ad = net->Last(kRewarded);
        ad->Fill();
        Step(1);
        return ad;
    }

    static constexpr int kVideoAchievement = 103;
    std::string previousRoot_;
    std::shared_ptr<FakeAdNetwork> net = std::make_shared<FakeAdNetwork>();
    AdmobManager* admob = nullptr;
    Screen* screen = nullptr;
};

TEST_F(RewardedVideoTest, AnSdkEventOnAnotherThreadDeliversTheRewardOnceOnTheMainThread) {
    auto ad = RewardedReady();
    const int counted = VideosCounted();
    std::vector<std::thread::id> calls;
    RewardedVideo::Request("video_revive", "", screen, [&](bool ok, AdType source) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(source, AdType::Admob);
        calls.push_back(std::this_thread::get_id());
    });
    ASSERT_EQ(ad->shows, 1);
    // The SDK's thread reports the showing, and (as misbehaving SDKs do) its close twice.
    std::thread sdk([ad] {
        ad->Watch(true);
        // The second close must produce neither another answer nor another count.
        ad->OnAdClosed.Invoke();
    });
    sdk.join();
    // Nothing reaches the callback until frames run. A second is well past the quarter-second
    // answer delay, so a duplicate would have time to show up too.
    StepSeconds(1.0);
    ASSERT_EQ(calls.size(), 1u);
    // Step() runs the frames on the test's own thread, which therefore plays the main thread.
    EXPECT_EQ(calls[0], std::this_thread::get_id());
    EXPECT_EQ(VideosCounted(), counted + 1);
}

TEST_F(RewardedVideoTest, AFailureIsDeliveredAndCountsNothing) {
    auto ad = RewardedReady();
    const int counted = VideosCounted();
    std::vector<bool> results;
    RewardedVideo::Request("video_get_coin_main", "", screen,
                           [&](bool ok, AdType) { results.push_back(ok); });
    ad->Watch(false);
    StepSeconds(0.5);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(VideosCounted(), counted);
}

TEST_F(RewardedVideoTest, AScreenGoneByTheAnswerIsNotCalledButTheVideoCounts) {
    auto ad = RewardedReady();
    const int counted = VideosCounted();
    int calls = 0;
    RewardedVideo::Request("openBox", RewardedVideo::Detail(2), screen, [&](bool, AdType) { ++calls; });
    // The screen goes while the video is still open: its callback must not run, but the video was
    // watched and still counts.
    Engine::Destroy(screen->gameObject());
    ad->Watch(true);
    StepSeconds(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(VideosCounted(), counted + 1);
    // The detail given with the request, here the number 2, ends up as text in the controller's
    // second event key.
    EXPECT_EQ(AdController::Instance()->EventKey2, "2");
}

TEST_F(RewardedVideoTest, WithoutAnAdControllerTheAnswerIsFalseOnTheNextFrame) {
    // Takes the ad controller away, which the assertion below confirms.
    Engine::Destroy(shell_);
    Step(1);
    ASSERT_EQ(AdController::Instance(), nullptr);
    std::vector<bool> results;
    // A null screen means that there is no lifetime to check, not that the screen is gone, so the
    // callback still runs. The source reads OurAd although nothing was shown.
    RewardedVideo::Request("video_revive", "", nullptr, [&](bool ok, AdType t) {
        results.push_back(ok);
        EXPECT_EQ(t, AdType::OurAd);
    });
    EXPECT_TRUE(results.empty()) << "answers come on the main thread's next frame, never inside the call";
    Step(1);
    EXPECT_EQ(results, std::vector<bool>{false});
}

}  // namespace
