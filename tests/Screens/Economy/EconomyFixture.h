#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ads/AdTestSupport.h"
#include "Art/GameArt.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Script/ScreenQuery.h"
#include "Engine/Script/ScriptInput.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Run/RunController/RunTestSupport.h"
#include "Run/RunFittings.h"
#include "Screens/CoinShop.h"
#include "Screens/DailyPanel.h"
#include "Screens/RevivePanel.h"
#include "Screens/TrialPanel.h"

namespace economytest {

using UIType = UIManager::UIType;

// The shipped task table's counters of watched videos and revives (achievements 103 and 104).
constexpr int kVideoTask = 103;
constexpr int kReviveTask = 104;

inline int TaskValue(int id) {
    TaskData* t = TaskManager::Instance()->FindTask(id);
    return t ? t->completeValue : -1;
}

inline std::string TextOf(const Engine::Ref<Engine::Text>& t) {
    return t ? t->text() : std::string("<none>");
}

// The game's canvas with the panel manager and the coin economy's panels, on a 720 x 1280
// headless screen, and a finger that taps what a player would see.
class Screens {
public:
    // `step` runs one frame of the test's App.
    void SetUp(Engine::HeadlessPlatform& platform, std::function<void()> step) {
        step_ = std::move(step);
        platform.setScreenSize(720, 1280);
        GameArt::Register();
        DailyPanel::RegisterTemplate();
        CoinShop::RegisterTemplate();
        TrialPanel::RegisterTemplate();
        RevivePanel::RegisterTemplate();
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(go);
        ui = go->AddComponent<UIManager>();
    }

    template <class P>
    P* Show(UIType type) {
        return dynamic_cast<P*>(ui->ShowPanel(type, true));
    }
    template <class P>
    P* Panel(UIType type) {
        return dynamic_cast<P*>(ui->GetPanel(type));
    }
    bool Open(UIType type) const { return ui->IsActive(type); }

    // Whether a button of that name can be pressed now (shown, reachable, interactable).
    static bool CanTap(const std::string& name) {
        Engine::ScreenQuery::PressableButton b;
        std::string why;
        return Engine::ScreenQuery::FindButton(name, b, why);
    }
    // Taps the button through the platform and the event system; fails the test when it is not
    // there to be tapped.
    void Tap(const std::string& name) {
        Engine::ScreenQuery::PressableButton b;
        std::string why;
        ASSERT_TRUE(Engine::ScreenQuery::FindButton(name, b, why)) << why;
        Engine::ScriptStep step = Engine::ScriptInput::Tap(b.tapPoint);
        while (step().state == Engine::ScriptStatus::State::Running) step_();
    }

    UIManager* ui = nullptr;

private:
    std::function<void()> step_;
};

// The panels with the ad layer behind them: the first network is a fake whose videos the test
// answers, so every reward goes the real way (request, SDK events, the main thread).
class EconomyTest : public adtest::AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        SetNow(2024, 3, 7, 12, 0);
        PlayerLocalData::InitData();
        AddService<AdController>();
        AddService<AdmobManager>(net);
        screens.SetUp(platform(), [this] { Step(); });
        Step(2);
    }

    // The first network holds a rewarded video (and no full-screen ad) for the next request.
    std::shared_ptr<adtest::FakeAd> VideoReady() {
        net->Last(adtest::kInter)->NoFill();
        auto ad = net->Last(adtest::kRewarded);
        ad->Fill();
        Step(1);
        return ad;
    }
    // Taps a video button with a video ready, and the player watches it to the end (or not).
    void WatchVideo(const std::string& button, bool toTheEnd = true) {
        auto ad = VideoReady();
        const int shows = ad->shows;
        screens.Tap(button);
        ASSERT_EQ(ad->shows, shows + 1) << "no video was shown";
        ad->Watch(toTheEnd);
        // The SDK's answer reaches the screen a quarter second after the close, on the main thread.
        StepSeconds(0.4);
    }

    std::shared_ptr<adtest::FakeAdNetwork> net = std::make_shared<adtest::FakeAdNetwork>();
    Screens screens;
};

// A run with the revive offer over it: the run controller of a test level and the panels.
class ReviveRunTest : public runtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        PlayerLocalData::InitData();
        screens.SetUp(platform(), [this] { Step(); });
        // The run's tiles and ball need the art with the run's fittings.
        RunFittings::RegisterArt();
        Step(2);
    }
    Screens screens;
};

}  // namespace economytest
