/*
 * Opens one screen of the ad layer by name, over a camera and a gradient backdrop. Launch() checks
 * the name, builds the surroundings, registers the panel templates and adds an AdsDemo component
 * carrying the name; Start() then runs Script() as a routine, which branches on that name. The
 * in-house screens go through OurAdsManager, the notice through UIManager, and the remaining two
 * through a simulated network that Update() ticks while the routine waits for its ad.
 */
#include "demos/Ads/AdsDemo.h"

#include <algorithm>

#include "Ads/OurAdsManager.h"
#include "Ads/Simulated/SimulatedAdNetwork.h"
#include "Art/PanelArt.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/Video/VideoPlayer.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Screens/AdsPanel.h"
#include "Screens/CheckNetPanel.h"

using Pal = UIStyle::Palette;

namespace {
constexpr double kSkipQuestionAt = 6.0;
}

// Launch() accepts exactly these names. A name added here also needs a branch in Script(), or it
// ends up as the network's interstitial.
const std::vector<std::string>& AdsDemo::Screens() {
    static const std::vector<std::string> names = {"ADS", "ADS_SKIP", "ADNETWORK", "ADNETWORK_FULLSCREEN",
                                                   "CHECKNET"};
    return names;
}

bool AdsDemo::Launch(const std::string& screen) {
    const auto& names = Screens();
    // Checked before anything is created, so an unknown name leaves the scene untouched.
    if (std::find(names.begin(), names.end(), screen) == names.end()) return false;
    auto* cam = Engine::SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Pal::background;
    // What the ads open over: the game's backdrop.
    auto* back = Engine::SceneObject::CreateWith<Engine::RectTransform>("Backdrop");
    UIStyle::MakeCanvas(back, -10);
    UIKit::Stretch("gradient", back->transform())
        ->gameObject()
        ->AddComponent<Engine::Image>()
        ->setSprite(PanelArt::VerticalGradient(Pal::backgroundTop, Pal::backgroundBottom));
    AdsPanel::RegisterTemplate();
    CheckNetPanel::RegisterTemplate();
    auto* demo = Engine::SceneObject::Create("AdsDemo")->AddComponent<AdsDemo>();
    // Must be set before Start() runs, since Script() chooses its branch from it.
    demo->screen_ = screen;
    return true;
}

void AdsDemo::Start() {
    StartRoutine(Script());
}

void AdsDemo::Update() {
    // Null until Script() creates the network, and for good on the screens that use none.
    if (network_) network_->Tick();
}

Engine::Routine AdsDemo::Script() {
    if (screen_ == "CHECKNET") {
        UIManager::Instance()->ShowPanel(UIManager::UIType::CHECKNET, false);
        co_return;
    }
    if (screen_ == "ADS" || screen_ == "ADS_SKIP") {
        OurAdsManager* manager = AdsPanel::CreateManager();
        manager->ShowRewardedAd([](bool watched) {
            Engine::Log::Info("AdsDemo", "in-house ad closed, watched to the end: ", watched ? "yes" : "no");
        });
        if (screen_ == "ADS_SKIP") {
            auto* panel = dynamic_cast<AdsPanel*>(manager->adsPanel.get());
            // A null panel keeps the condition false, so SkipBtn() is not reached through a null
            // pointer.
            co_await Engine::WaitUntil([panel] { return panel && panel->video->time() >= kSkipQuestionAt; });
            panel->SkipBtn();
        }
        co_return;
    }
    // A simulated network's own overlay: load, then show as soon as the ad is there.
    auto settings = SimulatedAdSettings::Admob();
    settings.fillRate = 1.0;
    network_ = SimulatedAdNetwork::Create(settings);
    network_->Initialize("ca-app-pub-0000000000000000~0000000000", nullptr);
    const auto format =
        screen_ == "ADNETWORK" ? IFullScreenAd::Format::Rewarded : IFullScreenAd::Format::Interstitial;
    // Held in a member because the wait below reads it across frames and the ad has to outlast the
    // routine.
    ad_ = network_->CreateAd(format, "ca-app-pub-0000000000000000/1000000001");
    ad_->LoadAd({});
    co_await Engine::WaitUntil([this] { return ad_->IsLoaded(); });
    ad_->Show();
}
