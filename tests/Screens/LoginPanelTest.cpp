// The title screen over a stand-in game scene: it waits for the privacy terms, then for the game
// scene, then at most six one-second checks for a loaded full-screen ad of the first network, and
// opens the first screen of the game.
#include <gtest/gtest.h>

#include "Ads/AdTestSupport.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Panel/MyButton.h"
#include "Panel/PanelFixture.h"
#include "ScreenFixture.h"
#include "Screens/LoginPanel.h"

using adtest::kInter;

namespace {

// The two networks are separate fakes: the tests answer the full-screen request on admobNet alone,
// and videoNet's requests stay open, so a way in through an ad can only come from the first.
class LoginPanelTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        AdScript::Clear();
        BrindleTools::MainThreadDispatcher::Initialize();
        auto t = Engine::DateTime::Local(2024, 3, 7, 12, 0);
        // The clock is frozen at noon for the whole test. The lambda holds its own copy of t,
        // because it outlives this function; TearDown takes it away again.
        Engine::DateTime::SetClock([t] { return t; });
        paneltest::RegisterFake("MainView");
        LoginPanel::RegisterTemplate();
        Engine::SceneManager::RegisterScene(
            LoginPanel::kGameScene, [](Engine::Scene&) { Engine::SceneObject::Create("GameMarker"); });
        auto* shell = Engine::SceneObject::Create("Shell");
        // The services sit on an object that is kept across scene loads, since the tests still
        // read the ad controller after the game scene has replaced the title.
        Engine::DontDestroyOnLoad(shell);
        ads = Service<AdController>(shell, nullptr);
        Service<VideoAdManager>(shell, videoNet);
        Service<AdmobManager>(shell, admobNet);
        // The tests ask admobNet for its last full-screen request right after SetUp, so that
        // request has to exist by the end of this step.
        Step();
    }
    void TearDown() override {
        AdScript::Clear();
        AdNetworks::SetFactory(nullptr);
        Engine::DateTime::SetClock(nullptr);
        ScreenTest::TearDown();
    }
    template <class T>
    T* Service(Engine::SceneObject* shell, std::shared_ptr<adtest::FakeAdNetwork> network) {
        T* t = shell->AddComponent<T>();
        T::SetInstance(t);
        // A service without SetNetwork compiles too, because the inner if is dropped for it. The
        // network is handed over before Init, so that Init already finds it.
        if constexpr (requires { t->SetNetwork(network); })
            if (network) t->SetNetwork(network);
        t->Init();
        return t;
    }
    // The title scene's screen on a canvas of its own, as the title scene places it.
    void Place() {
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("TitleCanvas");
        UIStyle::MakeCanvas(canvas, -100);
        login = Engine::Resources::Instantiate(LoginPanel::kTemplatePath, canvas->transform())
                    ->GetComponent<LoginPanel>();
        Step();
    }
    bool Entered() const { return Engine::SceneManager::GetActiveScene().name() == LoginPanel::kGameScene; }
    // Game seconds from now until the game scene is up (-1: not within `limit`).
    double EnterTime(double limit = 10) {
        // Entry is seen only at whole steps. The result is 0 when the game scene is already up, so
        // a test that expects more than 0 rejects both a timeout and an entry that came too early.
        const double start = platform().Now();
        while (!Entered()) {
            if (platform().Now() - start > limit) return -1;
            Step();
        }
        return platform().Now() - start;
    }
    void WaitForSceneReady() {
        for (int i = 0; i < 30 && !login->isSceneLoaded; ++i) Step();
        ASSERT_TRUE(login->isSceneLoaded);
    }

    // Both fakes are made with the fixture object and not in SetUp, so a test that runs SetUp
    // again keeps the same ones and must take the newest request from them.
    std::shared_ptr<adtest::FakeAdNetwork> admobNet = std::make_shared<adtest::FakeAdNetwork>();
    std::shared_ptr<adtest::FakeAdNetwork> videoNet = std::make_shared<adtest::FakeAdNetwork>();
    AdController* ads = nullptr;
    LoginPanel* login = nullptr;
};

TEST_F(LoginPanelTest, AFirstLaunchWaitsForTheTermsAndTheirAcceptanceStartsTheLoad) {
    PlayerLocalData::SetAcceptProctol(0);
    // The ad is ready from the start, so the missing acceptance is the only thing that can hold
    // the screen back.
    admobNet->Last(kInter)->Fill();
    Place();
    auto* title = login->titleSkeleton->GetComponent<Engine::SkeletonGraphic>();
    ASSERT_NE(title, nullptr);
    auto played = title->AnimationState().GetCurrent(0);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->animationName, LoginPanel::kTitleAnimation);
    EXPECT_FALSE(played->loop);
    EXPECT_GT(played->duration, 0.0f) << "the title's art has the animation";
    // Ten seconds is longer than all six checks together, so a countdown that ran without the
    // acceptance would have entered by now.
    StepSeconds(10);
    EXPECT_FALSE(Entered());
    EXPECT_FALSE(login->isSceneLoaded);
    EXPECT_EQ(login->checkCount, 0);
    EXPECT_TRUE(login->startBtn->GetComponent<MyButton>()->interactable());

    // As the privacy dialog does on Accept.
    PlayerLocalData::SetAcceptProctol(1);
    MainSceneBus::PostNotification(MainSceneEvent::Protocol, login);
    Step();
    EXPECT_FALSE(login->startBtn->GetComponent<MyButton>()->interactable());
    EXPECT_GT(EnterTime(), 0);
    // The action is set only on the way in through an ad; the next test finds it empty when no ad
    // was filled.
    EXPECT_TRUE(ads->actionInterFun) << "entered through the full-screen ad";
}

TEST_F(LoginPanelTest, ALoadedFullScreenAdEntersAtTheFirstCheckAndNoneAfterTheSixth) {
    struct Case {
        bool fill;
        double from, to;  // seconds after the scene is ready
    };
    // The first check comes one second after the scene is ready and the sixth after six. The upper
    // bounds add two and three frames of a sixtieth: 1.033 and 6.05 seconds.
    for (const Case& c : {Case{true, 1.0, 1.0 + 2.0 / 60}, Case{false, 6.0, 6.0 + 3.0 / 60}}) {
        SCOPED_TRACE(c.fill ? "an ad" : "no ad");
        // The framework has already run SetUp once, so each case first undoes the previous setting
        // and builds a new one. The last TearDown is left to the framework.
        TearDown();
        SetUp();
        PlayerLocalData::SetAcceptProctol(1);
        PlayerLocalData::SetIsFirstPlay(false);
        auto inter = admobNet->Last(kInter);
        c.fill ? inter->Fill() : inter->NoFill();
        Place();
        // Timing starts once the scene is loaded, so the length of the load does not count against
        // the bounds.
        WaitForSceneReady();
        const double t = EnterTime();
        EXPECT_GE(t, c.from);
        EXPECT_LE(t, c.to);
        EXPECT_EQ(static_cast<bool>(ads->actionInterFun), c.fill) << "the ad's way in";
        Step();
        EXPECT_TRUE(ui->IsActive(UIManager::UIType::MAIN)) << "a later launch opens the menu";
        EXPECT_FALSE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    }
}

TEST_F(LoginPanelTest, TheFirstPlayOpensTheDownloadScreenWithTheFirstNormalSong) {
    PlayerLocalData::SetAcceptProctol(1);
    PlayerLocalData::SetIsFirstPlay(true);
    admobNet->Last(kInter)->NoFill();
    // The menu is put up beforehand so that its closing can be seen; without it the check for a
    // closed menu would pass with nothing done.
    ui->ShowPanel(UIManager::UIType::MAIN, false);
    Place();
    ASSERT_GT(EnterTime(), 0);
    // The game scene is up when EnterTime returns; the screen it opens is looked at one frame
    // later.
    Step();
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::MAIN)) << "every panel closed first";
    ASSERT_TRUE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    auto* download = dynamic_cast<DownLoadPanel*>(ui->GetPanel(UIManager::UIType::DOWNLOAD));
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->curSong, DataManager::Instance()->GetAllSongList("normal").front());
    EXPECT_EQ(download->songDifficulty, "normal");
}

}  // namespace
