/*
 * Loads the game scene in the background behind an animated title and decides when to let it
 * appear. The flags form a chain: StartLoading sets loading_ and starts LoadingRoutine, which sets
 * isSceneLoaded once the scene is ready; from then on Update counts the ad checks, and EnterGame
 * sets entering_ and releases the scene. OpenFirstScreen runs as a completion callback after that
 * and works only through singletons. BuildTemplate must have stored the title, button and loading
 * nodes for the screen to show these steps, though each is checked for null before use.
 */
#include "Screens/LoginPanel.h"

#include "Ads/AdController.h"
#include "Ads/AdmobManager.h"
#include "Art/UIIcons.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Screens/DownLoadPanel.h"

using Engine::Log;
using Pal = UIStyle::Palette;

namespace {
constexpr const char* kLog = "LoginPanel";
}  // namespace

void LoginPanel::Start() {
    asyScene = Engine::SceneManager::LoadSceneAsync(kGameScene);
    if (asyScene)
        asyScene->allowSceneActivation = false;
    else
        Log::Error(kLog, "no scene named '", kGameScene, "'");

    // Clearing the tracks first drops whatever the skeleton was already playing, so the title
    // animation starts alone on track 0; the last argument keeps it from looping.
    if (titleSkeleton)
        if (auto* graphic = titleSkeleton->GetComponent<Engine::SkeletonGraphic>()) {
            graphic->AnimationState().ClearTracks();
            graphic->AnimationState().SetAnimation(0, kTitleAnimation, false);
        }

    // A player who has not accepted yet sees the privacy dialog; its acceptance starts the load.
    if (PlayerLocalData::IsAcceptProctol()) StartLoading();
    // Registered even when the terms were accepted before. A Protocol event that arrives after
    // loading began is harmless, since StartLoading returns when loading_ is set. Passing this
    // panel as a Ref ties the listener to it as its owner.
    MainSceneBus::AddListener(MainSceneEvent::Protocol, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { StartLoading(); });
}

void LoginPanel::StartLoading() {
    // Once: a second routine would enter the game twice.
    if (loading_ || !asyScene) return;
    // Set before the routine starts, so that a call made while the routine is already running
    // finds it true. It is not reset, so one panel loads once.
    loading_ = true;
    StartRoutine(LoadingRoutine());
}

// Disables the button, shows the loading node, then waits frame by frame until the scene is ready.
// It ends by handing over to Update through isSceneLoaded and does not enter the game itself.
Engine::Routine LoginPanel::LoadingRoutine() {
    asyScene->allowSceneActivation = false;
    if (startBtn) {
        if (auto* button = startBtn->GetComponent<MyButton>()) button->setInteractable(false);
        // Faded, so it does not look pressable while the game gets ready.
        auto* fade = startBtn->GetComponent<Engine::CanvasGroup>();
        // The fade needs a CanvasGroup on the button's root; one that is already there is reused
        // rather than doubled.
        if (!fade) fade = startBtn->AddComponent<Engine::CanvasGroup>();
        fade->setAlpha(0.45f);
    }
    if (loadingNode) loadingNode->SetActive(true);
    while (asyScene->progress() < 0.9f) co_await Engine::EndOfFrame();
    // Progress of 0.9 counts as ready here, because activation is still held back and the load is
    // not yet complete.
    isSceneLoaded = true;
}

// Idle until LoadingRoutine sets isSceneLoaded, so time spent on loading or on the privacy dialog
// does not use up any checks.
void LoginPanel::Update() {
    if (!isSceneLoaded) return;
    checkAdTime += Engine::Time::deltaTime;
    // Tested before the timer: the sixth check leaves checkCount at 6, and the following frame
    // finds 6 > 5 and enters the game.
    if (checkCount > CheckTotalCount - 1) {
        EnterGame();
        return;
    }
    if (checkAdTime <= CheckTime) return;
    // Subtracting keeps the remainder: a check at 1.02 s leaves 0.02 s towards the next. After a
    // frame of 3.5 s the checks are made up one per frame, not all at once.
    checkAdTime -= CheckTime;
    ++checkCount;
    AdmobManager* network = AdmobManager::Instance();
    AdController* ads = AdController::Instance();
    // A check that fails here has still been counted, so missing consent, a missing ad object or
    // no loaded ad cannot hold the player back for longer than the six checks.
    if (!PlayerLocalData::IsAcceptProctol() || !network || !ads || !network->IsLoadInterstitial()) return;
    Log::Debug(kLog, "a full-screen ad is loaded at check ", checkCount, "; entering the game");
    // The callback may run after this panel is destroyed, so it holds a Ref and tests it instead
    // of capturing the bare pointer.
    Engine::Ref<LoginPanel> self(this);
    ads->_ShowInterstitialAd([self](bool, AdType) {
        if (self) self->EnterGame();
    });
}

void LoginPanel::EnterGame() {
    isSceneLoaded = false;
    if (!asyScene || entering_) return;
    // Update goes on counting while an ad is up, so both the ad callback and the count can lead
    // here. Whichever comes second stops at the test above, and the follow-up is registered once.
    entering_ = true;
    asyScene->allowSceneActivation = true;
    Log::Info(kLog, "entering ", kGameScene);
    // This screen is gone by then: the follow-up holds nothing of it.
    asyScene->OnCompleted(&LoginPanel::OpenFirstScreen);
}

void LoginPanel::GameStart() {
    if (asyScene) asyScene->allowSceneActivation = true;
}

// Static because the title scene and its panel are gone when it runs.
void LoginPanel::OpenFirstScreen() {
    UIManager* ui = UIManager::Instance();
    if (!PlayerLocalData::IsFirstPlay()) {
        ui->ShowPanel(UIManager::UIType::MAIN, true);
        return;
    }
    const auto& songs = DataManager::Instance()->GetAllSongList(kFirstSongDifficulty);
    if (songs.empty()) {
        // A catalogue without a song has nothing to play first: the menu says so better.
        Log::Error(kLog, "the catalogue has no \"", kFirstSongDifficulty, "\" song for the first play");
        ui->ShowPanel(UIManager::UIType::MAIN, true);
        return;
    }
    // The other panels are hidden before the download screen is shown, so that none of them is
    // left up beside it.
    ui->HideAllPanel(false);
    auto* download = dynamic_cast<DownLoadPanel*>(ui->ShowPanel(UIManager::UIType::DOWNLOAD, false));
    if (!download) {
        Log::Error(kLog, "no download screen to start the first song");
        return;
    }
    download->InitData(songs.front(), kFirstSongDifficulty);
}

void LoginPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

Engine::SceneObject* LoginPanel::BuildTemplate(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "LoginPanel");
    auto* panel = screen.root->gameObject()->AddComponent<LoginPanel>();
    screen.Wire(panel);

    // The tiles drop into place and the ball lands on them.
    auto* figure = UIKit::Node("titleSkeleton", screen.column, {0.5f, 0.5f}, {0, 220}, {500, 500});
    auto* skeleton = figure->gameObject()->AddComponent<Engine::SkeletonGraphic>();
    skeleton->Initialize("title");
    // The figure is decoration; it must not take touches.
    skeleton->raycastTarget = false;
    panel->titleSkeleton = Engine::Ref<Engine::SceneObject>(figure->gameObject());

    auto* name = UIKit::Label(screen.column, "title", "Rhythmora", TextStyle::Title);
    name->rectTransform()->setAnchoredPosition({0, -80});
    auto* tagline =
        UIKit::Label(screen.column, "tagline", "Hop to the beat", TextStyle::Body, Pal::textSecondary);
    tagline->rectTransform()->setAnchoredPosition({0, -150});

    auto* bottom = UIKit::BottomStrip("bottom", screen.column, 300);
    // Nothing to press before the game is ready: the privacy dialog covers it until then, and
    // once loading is under way it is disabled.
    auto start = UIButtons::Primary(bottom, "Play", {}, UIIcons::kPlay);
    start.root->setAnchoredPosition({0, 40});
    panel->startBtn = Engine::Ref<Engine::SceneObject>(start.root->gameObject());

    auto* loading = UIKit::Node("loading", bottom, {0.5f, 0.5f}, {0, -70}, {320, 56});
    auto* spinner = UIControls::Spinner(loading, 36, Pal::textSecondary);
    static_cast<Engine::RectTransform*>(spinner->transform())->setAnchoredPosition({-62, 0});
    auto* caption = UIKit::Label(loading, "caption", "Loading", TextStyle::Caption, Pal::textSecondary);
    caption->rectTransform()->setAnchoredPosition({16, 0});
    // Hidden until LoadingRoutine activates it. The reference is kept on the panel because the
    // routine has no other way to reach the node.
    loading->gameObject()->SetActive(false);
    panel->loadingNode = Engine::Ref<Engine::SceneObject>(loading->gameObject());
    return screen.root->gameObject();
}
