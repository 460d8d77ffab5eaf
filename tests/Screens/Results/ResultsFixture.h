#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ads/AdTestSupport.h"
#include "Art/GameArt.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/IExitDialog.h"
#include "Panel/TipPanel.h"
#include "Panel/UIBase.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Promotion/AdItem.h"
#include "Promotion/PromoFixture.h"
#include "Records/SongData.h"
#include "Records/TextFormat.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/GameOverChest.h"
#include "Screens/GameOverPanel.h"
#include "Sound/AudioManager.h"
#include "Support/TestSupport.h"

namespace resultstest {

// A panel of another screen, counting its openings.
class OtherPanel : public UIBase {
public:
    int shows = 0;
    void OnShow(bool animation) override {
        ++shows;
        UIBase::OnShow(animation);
    }
};

// The rate dialog as the results screen sees it: a panel with an exit form.
class RateStandIn : public OtherPanel, public IExitDialog {
public:
    int rateForms = 0;
    void SetIsExit(bool isExit) override {
        if (!isExit) ++rateForms;
    }
};

template <class P>
void RegisterOther(const std::string& resourceName) {
    Engine::Resources::RegisterTemplate(
        UIManager::uiPath + resourceName, [resourceName](Engine::Transform* parent) {
            auto* root = Engine::SceneObject::CreateWith<Engine::RectTransform>(resourceName, parent);
            auto* panel = root->AddComponent<P>();
            panel->canvasGroup = root->AddComponent<Engine::CanvasGroup>();
            return root;
        });
}

// The results screen from its real template on the panel manager, with a song of the test's own,
// stand-ins for the screens it opens, a cross-promotion catalogue of two apps and the ad layer
// over a first network the test answers by hand.
class ResultsTest : public promotest::PromoTest {
public:
    using T = UIManager::UIType;
    using Result = GameOverPanel::RunResult;

    void SetUp() override {
        PromoTest::SetUp();
        PlayerLocalData::InitData();  // a new player on the test's own store
        AdScript::Clear();
        BrindleTools::MainThreadDispatcher::Initialize();
        GameOverPanel::RegisterTemplate();
        RegisterOther<RateStandIn>("RatePanel");
        RegisterOther<OtherPanel>("TrialPanel");
        RegisterOther<OtherPanel>("MainView");
        DownLoadPanel::RegisterTemplate();
        ui = canvasObject->AddComponent<UIManager>();
        rhtest::WriteFile(CachedCatalogue(), promotest::CatalogueXml(
                                                 {promotest::App("com.b.one"), promotest::App("com.b.two")}));
        promo = MakeFetched("file://" + noServer.path() + "/");

        // The ad layer: the controller and the first network's wrapper over a network of ours.
        shell = Engine::SceneObject::Create("Shell");
        auto* controller = shell->AddComponent<AdController>();
        AdController::SetInstance(controller);
        controller->Init();
        admob = shell->AddComponent<AdmobManager>();
        AdmobManager::SetInstance(admob);
        admob->SetNetwork(network);
        admob->Init();

        song.SongName = "Results Song";
        song.LevelID = 1042;
        song.SongID = 42;
        Step(1);
    }
    void TearDown() override {
        AdScript::Clear();
        AdNetworks::SetFactory(nullptr);
        AdController::SetConnectivityCheck(nullptr);
        PromoTest::TearDown();
    }

    // The first network holds a rewarded video (and no full-screen ad), so the next request
    // plays it.
    std::shared_ptr<adtest::FakeAd> VideoReady() {
        network->Last(adtest::kInter)->NoFill();
        auto ad = network->Last(adtest::kRewarded);
        ad->Fill();
        Step(1);
        return ad;
    }
    // The video shown last is watched to its end (or closed early) and its answer comes in.
    void Watch(const std::shared_ptr<adtest::FakeAd>& ad, bool toTheEnd) {
        ad->Watch(toTheEnd);
        StepSeconds(0.5);
    }

    // Opens the results of a run of `song` as the run controller does.
    GameOverPanel* Open(int score, int star, int crown = 0, int coins = 0) {
        GameOverPanel::SetNextResult({&song, score, star, crown, coins});
        return dynamic_cast<GameOverPanel*>(ui->ShowPanel(T::GAMEOVER, true));
    }
    GameOverPanel* Panel() { return dynamic_cast<GameOverPanel*>(ui->GetPanel(T::GAMEOVER)); }
    template <class P = OtherPanel>
    P* Other(T type) {
        return dynamic_cast<P*>(ui->GetPanel(type));
    }
    void Close() {
        ui->HidePanel(T::GAMEOVER, false);
        Step(1);
    }

    static int Stored(const std::string& key, int fallback = -1) {
        return Engine::PlayerPrefs::GetInt(key, fallback);
    }
    int StoredOfSong(const char* suffix) { return Stored(song.StoredKey(suffix)); }

    // Runs frame by frame for `seconds` and notes, for each sound, the time from now at which it
    // (re)started first.
    std::map<std::string, double> SoundStarts(double seconds, const std::vector<std::string>& names) {
        std::map<std::string, double> first;
        const double start = platform().Now();
        while (platform().Now() - start < seconds) {
            Step();
            for (const auto& n : names) {
                if (first.count(n)) continue;
                auto& dict = AudioManager::Instance()->audioDict;
                auto it = dict.find(n);
                if (it != dict.end() && it->second && it->second->isPlaying())
                    first[n] = platform().Now() - start;
            }
        }
        return first;
    }

    // Every figure the score's count-up shows, frame by frame, until it has long stopped.
    std::vector<std::string> CountUp(GameOverPanel* panel) {
        std::vector<std::string> shown{panel->scoreText->text()};
        for (int i = 0; i < 200; ++i) {
            Step();
            if (panel->scoreText->text() != shown.back()) shown.push_back(panel->scoreText->text());
        }
        return shown;
    }

    // Progress of the first task that counts `type` (every task of a type counts the same).
    static int TaskProgress(TaskData::TaskType type) {
        TaskManager* tasks = TaskManager::Instance();
        for (auto* list : {&tasks->AchiveTaskList, &tasks->DailyTaskList})
            for (TaskData* t : *list)
                if (t->taskType == type) return t->completeValue;
        ADD_FAILURE() << "no task counts type " << static_cast<int>(type);
        return -1;
    }

    static std::string TextOf(const Engine::Ref<Engine::Text>& t) { return t ? t->text() : "<none>"; }
    static bool Shown(const Engine::Ref<Engine::SceneObject>& o) { return o && o->activeInHierarchy(); }
    static bool Shown(const Engine::Ref<AdItem>& o) { return o && o->gameObject()->activeInHierarchy(); }
    // The toast's text while it shows, else "".
    std::string Toast() {
        auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(T::TIP));
        return tip && ui->IsActive(T::TIP) && tip->tipText ? tip->tipText->text() : "";
    }
    static float X(Engine::RectTransform* rt) { return rt ? rt->anchoredPosition().x : -1e9f; }

    UIManager* ui = nullptr;
    SongData song;
    PromoManager* promo = nullptr;
    rhtest::TempDir noServer;
    Engine::SceneObject* shell = nullptr;
    AdmobManager* admob = nullptr;
    std::shared_ptr<adtest::FakeAdNetwork> network = std::make_shared<adtest::FakeAdNetwork>();
};

}  // namespace resultstest
