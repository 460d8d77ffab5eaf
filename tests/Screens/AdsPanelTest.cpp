/*
 * Plays the in-house rewarded video through on the headless platform and checks what the screen
 * shows, what answer the caller gets and what is counted. SetUp pins the clock, builds the manager
 * with its panel and steps one frame, on which the panel puts itself away. From there Show asks
 * for an ad and collects the answer in `results`, while PlayTo, PressB and Click move the showing
 * along. An empty `results` therefore means that the showing is still undecided, and one entry
 * means that it was answered exactly once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Ads/AdController.h"
#include "Ads/AdScript.h"
#include "Ads/OurAdsManager.h"
#include "Ads/RewardedVideo.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/Video/VideoPlayer.h"
#include "Engine/Video/VideoWriter.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Screens/AdsPanel.h"
#include "Sound/AudioManager.h"
#include "Support/TestSupport.h"

using Engine::KeyCode;

namespace {

// The in-house ad's player as the game makes it, with the shipped promotional video.
class AdsPanelTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        BrindleTools::MainThreadDispatcher::Initialize();
        // Pinned at noon, so a run close to midnight cannot change the day under the daily watch
        // count.
        Engine::DateTime::SetClock([] { return Engine::DateTime::Local(2024, 3, 7, 12, 0); });
        manager = AdsPanel::CreateManager();
        ASSERT_NE(manager, nullptr);
        panel = dynamic_cast<AdsPanel*>(manager->adsPanel.get());
        ASSERT_NE(panel, nullptr);
        // Gives the panel its first frame, on which it hides itself. A test that wants a showing
        // begun before that frame has to build a new manager.
        Step(1);
    }
    // Both hooks outlive the fixture. The store page test's opener captures a vector local to that
    // test, so it must be gone before anything else opens an address.
    void TearDown() override {
        Engine::DateTime::SetClock(nullptr);
        Engine::Application::SetUrlOpener(nullptr);
        EngineTest::TearDown();
    }
    void Show() {
        manager->ShowRewardedAd([this](bool ok) { results.push_back(ok); });
        Step(1);
    }
    // Runs the video on to `seconds` of its time (a seek, then frames).
    void PlayTo(double seconds) {
        // Seeks forward only, to half a second short of the target, so thresholds near it are
        // crossed by real playback. PlayTo(4.9) from the start seeks to 4.4 and then runs frames;
        // PlayTo(5.0) right after it does not seek. The loop also ends when the video stops, so
        // asking for the full length cannot hang.
        if (panel->video->time() < seconds - 0.5) panel->video->setTime(seconds - 0.5);
        while (panel->video->time() < seconds && panel->video->isPlaying()) Step(1);
    }
    void PressB() {
        platform().InjectKeyPress(KeyCode::B);
        Step(2);
    }
    // A missing object counts as not showing. Parents are not looked at, so this is the object's
    // own switch and not its real visibility.
    bool Showing(const Engine::Ref<Engine::SceneObject>& o) { return o && o->activeSelf(); }
    void Click(const Engine::Ref<Engine::SceneObject>& o) {
        // The assertion leaves this helper alone, not the calling test, which goes on with the
        // click undone.
        auto* b = o->GetComponent<Engine::Button>();
        ASSERT_NE(b, nullptr) << o->name();
        b->onClick.Invoke();
    }
    // A silent clip of `seconds`, small and quick to make.
    std::string Clip(double seconds) {
        const std::string path = dataDir() + "/clip.webm";
        Engine::VideoWriter::Options o;
        o.width = 64;
        o.height = 112;
        o.framesPerSecond = 5;
        o.audio = false;
        std::string error;
        auto w = Engine::VideoWriter::Create(path, o, &error);
        EXPECT_TRUE(w) << error;
        // One grey RGBA frame, 64 * 112 * 4 = 28672 bytes, is written over and over; 30 s at 5
        // frames a second makes 150 writes.
        std::vector<uint8_t> rgba(64 * 112 * 4, 200);
        for (int i = 0; i < static_cast<int>(seconds * 5); ++i) w->WriteFrame(rgba.data());
        EXPECT_TRUE(w->Finish(&error)) << error;
        return path;
    }

    OurAdsManager* manager = nullptr;
    // Taken from the manager's own reference, so a test that destroys the manager must fetch it
    // again before using it.
    AdsPanel* panel = nullptr;
    std::vector<bool> results;
};

TEST_F(AdsPanelTest, ThePlayerIsPutAwayOnItsFirstFrameAndPlaysThePromotionalVideoWhenAsked) {
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_FALSE(manager->IsAdShowing());
    Show();
    ASSERT_TRUE(manager->IsAdShowing());
    ASSERT_TRUE(panel->video->isOpen());
    EXPECT_EQ(panel->pkgName, "com.brindle.orbithop");
    EXPECT_GE(panel->video->length(), 15.0);
    EXPECT_TRUE(panel->video->isPlaying());
    EXPECT_LT(panel->video->time(), 0.1);
    for (auto* o : {&panel->closeBtn, &panel->skipBtn, &panel->banner, &panel->endPic, &panel->tip})
        EXPECT_FALSE(Showing(*o)) << (*o)->name();
    EXPECT_TRUE(panel->imageTime->gameObject()->activeSelf());
    EXPECT_EQ(panel->imageTime->color(), Engine::Color::white());
    StepSeconds(1.0);
    EXPECT_NEAR(panel->video->time(), 1.0, 0.05);
    EXPECT_EQ(panel->screen->texture(), panel->video->texture());
    // Counts pictures actually shown, which a clock that runs on without decoding would not raise.
    EXPECT_GE(panel->video->framesShown(), 25);
    EXPECT_EQ(panel->textTime->text(), AdsPanel::RemainingText(panel->video->length(), panel->video->time()));
    EXPECT_TRUE(results.empty());
}

TEST_F(AdsPanelTest, AShowingBegunBeforeTheFirstFrameIsNotPutAway) {
    // Removes the manager from SetUp, whose panel has already had its first frame. The new one is
    // shown with no step in between, and the extra step after Show is where a late first-frame
    // hide would do its damage.
    Engine::Destroy(manager->gameObject());
    Step(1);
    manager = AdsPanel::CreateManager();
    panel = dynamic_cast<AdsPanel*>(manager->adsPanel.get());
    Show();
    Step(1);
    EXPECT_TRUE(manager->IsAdShowing());
}

TEST_F(AdsPanelTest, RemainingSecondsAreRoundedAndFollowedByS) {
    // The rest is rounded to the nearest second and held at zero: 30 - 12.4 = 17.6 gives 18, 0.6
    // gives 1, 0.4 gives 0, and 24 - 30 = -6 gives 0.
    struct Case {
        double length, time;
        const char* text;
    } cases[] = {{30, 12.4, "18s"}, {30, 0, "30s"}, {30, 29.4, "1s"}, {30, 29.6, "0s"}, {24, 30, "0s"}};
    for (const auto& c : cases) EXPECT_EQ(AdsPanel::RemainingText(c.length, c.time), c.text);
}

TEST_F(AdsPanelTest, AThirtySecondVideoAtTwelvePointFourSecondsReadsEighteen) {
    ASSERT_TRUE(panel->video->Open(Clip(30)));
    ASSERT_NEAR(panel->video->length(), 30.0, 0.25);
    Show();
    panel->video->Pause();
    // Measured back from the end because the clip's length may be off by up to 0.25 s. With a
    // length of 29.8, a seek to 12.4 would leave 17.4 and read 17s. The pause before it keeps the
    // step from moving the time.
    panel->video->setTime(panel->video->length() - 17.6);
    Step(1);
    EXPECT_EQ(panel->textTime->text(), "18s");
}

TEST_F(AdsPanelTest, FromFiveSecondsSkipAndTheBannerSlideIn) {
    Show();
    PlayTo(4.9);
    EXPECT_FALSE(Showing(panel->skipBtn));
    EXPECT_FALSE(Showing(panel->banner));
    PlayTo(5.0);
    Step(1);
    ASSERT_TRUE(Showing(panel->skipBtn));
    ASSERT_TRUE(Showing(panel->banner));
    // The image is judged by its alpha, while the countdown text has to stay active in the
    // hierarchy.
    EXPECT_FLOAT_EQ(panel->imageTime->color().a, 0.0f);
    EXPECT_TRUE(panel->textTime->gameObject()->activeInHierarchy()) << "the countdown goes on";
    // It comes down from 400 above its place and is home 0.3 s later.
    auto* banner = static_cast<Engine::RectTransform*>(panel->banner->transform());
    std::vector<float> ys{banner->anchoredPosition().y};
    for (int i = 0; i < 24; ++i) {
        Step(1);
        ys.push_back(banner->anchoredPosition().y);
    }
    const float home = ys.back();
    // The first sample is taken after the slide may have begun, so a fifth of the drop is allowed
    // to be gone already.
    EXPECT_GT(ys.front() - home, 0.8f * AdsPanel::kBannerDrop);
    EXPECT_LE(ys.front() - home, AdsPanel::kBannerDrop);
    for (size_t i = 1; i < ys.size(); ++i) EXPECT_LE(ys[i], ys[i - 1]);
    // At sixty frames a second 0.3 s is 18 frames, so sample 19 leaves one frame to spare, and
    // sample 15 is 0.25 s in.
    EXPECT_FLOAT_EQ(ys[19], home) << "home after 0.3 s";
    EXPECT_GT(ys[15], home) << "still on its way at 0.25 s";
}

TEST_F(AdsPanelTest, TheCloseButtonComesAtTheEndAndTheKeyBClosesOnlyThen) {
    Show();
    PlayTo(3.0);
    PressB();
    EXPECT_TRUE(manager->IsAdShowing()) << "B before the end does nothing";
    EXPECT_FALSE(Showing(panel->closeBtn));
    PlayTo(panel->video->length());
    Step(2);
    EXPECT_TRUE(Showing(panel->endPic));
    EXPECT_TRUE(Showing(panel->closeBtn));
    EXPECT_FALSE(Showing(panel->skipBtn));
    EXPECT_FALSE(panel->imageTime->gameObject()->activeSelf());
    // Reaching the end does not answer by itself; the reward comes with the closing.
    EXPECT_TRUE(results.empty());
    PressB();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(manager->IsAdShowing());
    EXPECT_EQ(manager->dailyWatchCount, 1);
}

TEST_F(AdsPanelTest, TheSkipQuestionPausesTheVideoAndBContinuesIt) {
    Show();
    PlayTo(6.0);
    Step(1);
    Click(panel->skipBtn);
    EXPECT_TRUE(panel->pause);
    ASSERT_TRUE(Showing(panel->tip));
    Engine::Transform* card = panel->tip->transform()->Find("Image");
    ASSERT_NE(card, nullptr);
    Step(1);
    // One frame into its opening the card is still small. It must reach full size while the video
    // stands still, so its animation cannot hang on the video's time.
    EXPECT_LT(card->localScale().x, 0.7f);
    const double pausedAt = panel->video->time();
    StepSeconds(0.5);
    EXPECT_NEAR(card->localScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(panel->video->time(), pausedAt, 1e-6);
    // With the question open, B answers the question and leaves the ad up; after the end the same
    // key closes the ad.
    PressB();
    EXPECT_FALSE(Showing(panel->tip));
    EXPECT_FALSE(panel->pause);
    StepSeconds(0.5);
    // Half a second passes but 0.3 s is enough, which leaves room for playback to get going again.
    EXPECT_GT(panel->video->time(), pausedAt + 0.3);
    EXPECT_TRUE(results.empty());
}

TEST_F(AdsPanelTest, GivingUpAnswersFalseAndCountsNothing) {
    Show();
    PlayTo(7.0);
    Step(1);
    Click(panel->skipBtn);
    panel->GiveUpBtn();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(manager->dailyWatchCount, 0);
    EXPECT_FALSE(manager->IsAdShowing());
}

TEST_F(AdsPanelTest, TheMenuMusicWaitsForTheVideoAndThenGoesOnWhereItWas) {
    AudioManager* audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    auto* bgm = audio->gameObject()->AddComponent<Engine::AudioSource>();
    // Thirty seconds of stereo, far longer than the test plays, so the loop point cannot disturb
    // the position check.
    bgm->setClip(Engine::AudioClip::Create("menu", std::vector<float>(2 * 44100 * 30, 0.1f), 2, 44100));
    bgm->setLoop(true);
    bgm->Play();
    audio->BGM = bgm;
    // Moves the music off its start, by about 0.08 s, so that a restart from zero would miss the
    // 0.05 tolerance below.
    Step(5);
    Show();
    EXPECT_FALSE(bgm->isPlaying()) << "under the video's own sound";
    const float heldAt = bgm->time();
    PlayTo(3.0);
    panel->GiveUpBtn();
    EXPECT_TRUE(bgm->isPlaying());
    EXPECT_NEAR(bgm->time(), heldAt, 0.05f) << "it goes on, not from the start";

    // Music that was not playing stays quiet.
    bgm->Stop();
    // The second showing finds the music stopped, so the panel has to resume by what it found and
    // not simply start the music on closing.
    Show();
    panel->GiveUpBtn();
    EXPECT_FALSE(bgm->isPlaying());
}

TEST_F(AdsPanelTest, OnlyAVideoClosedWithinAFifthOfASecondOfItsEndEarns) {
    struct Case {
        double beforeEnd;
        bool earns;
    } cases[] = {{0.15, true}, {0.25, false}, {3.0, false}};
    // The three showings share one manager, so the answers, the count and the stored watch time
    // are put back before each.
    for (const auto& c : cases) {
        results.clear();
        manager->dailyWatchCount = 0;
        manager->lastDailyWatchOurAdsTime = "0";
        Show();
        panel->video->setTime(panel->video->length() - c.beforeEnd);
        // Holds the time where the seek left it; running frames would carry 0.25 s before the end
        // into the earning range.
        panel->video->Pause();
        panel->CloseBtn();
        EXPECT_EQ(results, std::vector<bool>{c.earns}) << c.beforeEnd << " s before the end";
        EXPECT_EQ(manager->dailyWatchCount, c.earns ? 1 : 0);
    }
}

TEST_F(AdsPanelTest, TheBannerAndTheEndPictureOpenThePromotedAppsStorePage) {
    std::vector<std::string> opened;
    Engine::Application::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Show();
    PlayTo(5.5);
    Step(1);
    auto* bannerButton = panel->banner->GetComponent<Engine::Button>();
    ASSERT_NE(bannerButton, nullptr);
    bannerButton->onClick.Invoke();
    // The end picture's button sits on its child "card". Its listeners are invoked directly, so
    // the picture need not be on screen yet.
    auto* endButton = panel->endPic->transform()->Find("card")->gameObject()->GetComponent<Engine::Button>();
    ASSERT_NE(endButton, nullptr);
    endButton->onClick.Invoke();
    ASSERT_EQ(opened.size(), 2u);
    for (const auto& url : opened) EXPECT_NE(url.find("id=com.brindle.orbithop"), std::string::npos) << url;
    std::ifstream in(BrindleTools::OurGameAnalysis::SinkPath());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\"click_ourvideo\""), std::string::npos);
    EXPECT_TRUE(manager->IsAdShowing()) << "the store page opens beside the video";
}

TEST_F(AdsPanelTest, AVideoThatDoesNotPlayEarnsNothing) {
    const std::string root = Engine::Resources::Root();
    Engine::Resources::SetRoot(dataDir());
    Engine::Destroy(manager->gameObject());
    Step(1);
    // Built while the resource root points at the test's data folder, so the promotional video is
    // not found. `panel` still refers to the destroyed manager's panel, so this test looks at the
    // manager alone.
    manager = AdsPanel::CreateManager();
    Show();
    // Put back as soon as the showing has been tried, because the root is shared by the whole
    // process.
    Engine::Resources::SetRoot(root);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(manager->IsAdShowing());
    EXPECT_EQ(manager->dailyWatchCount, 0);
}

TEST_F(AdsPanelTest, ARewardRequestFallsToThePromotionalVideoAndIsPaidOnceOnTheMainThread) {
    PlayerLocalData::InitData();
    auto* shell = Engine::SceneObject::Create("Shell");
    auto* controller = shell->AddComponent<AdController>();
    AdController::SetInstance(controller);
    controller->Init();
    // Read beforehand and compared by difference, so the test does not depend on the progress the
    // task starts with.
    const int counted = TaskManager::Instance()->FindTask(103)->completeValue;
    std::vector<AdType> paid;
    auto* screen = Engine::SceneObject::Create("Screen")->AddComponent<Engine::Image>();
    RewardedVideo::Request("video_get_coin_main", "", screen, [&](bool ok, AdType source) {
        if (ok) paid.push_back(source);
    });
    Step(1);
    ASSERT_TRUE(manager->IsAdShowing());
    PlayTo(panel->video->length());
    Step(2);
    Click(panel->closeBtn);
    Step(2);
    // The exact list checks both the source and that the reward came once.
    EXPECT_EQ(paid, std::vector<AdType>{AdType::OurAd});
    EXPECT_EQ(TaskManager::Instance()->FindTask(103)->completeValue, counted + 1);
}

}  // namespace
