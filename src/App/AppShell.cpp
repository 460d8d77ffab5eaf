#include "App/AppShell.h"

#include <functional>

#include "Ads/AdController.h"
#include "Ads/AdSettings.h"
#include "Ads/AdmobManager.h"
#include "Ads/OurAdsManager.h"
#include "Ads/VideoAdManager.h"
#include "App/ConfigFile.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/SDKManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Promotion/AdItem.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Screens/AdsPanel.h"
#include "Screens/CheckNetPanel.h"
#include "Screens/ImportPanel.h"
#include "Screens/MainView.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"
#include "Screens/SettingPanel.h"
#include "Screens/SkinUiGame.h"

namespace {
// A window's first frame with anything on it is its second (the first warms the GL programs up
// while the window is still hidden): the player is made two frames after that. Counted in frames,
// since a slow first frame can take longer than any short wait in seconds.
constexpr int kPlayerDelayFrames = 4;

// Runs `action` on the main thread in the `frames`-th frame from now.
void AfterFrames(int frames, std::function<void()> action) {
    if (frames <= 0) {
        action();
        return;
    }
    BrindleTools::MainThreadDispatcher::QueueOnMainThread(
        [frames, action = std::move(action)]() mutable { AfterFrames(frames - 1, std::move(action)); });
}
}  // namespace

void AppShell::RegisterSettings() {
    for (const auto& s : AdSettings::All()) {
        auto apply = s.apply;
        std::string key = s.key;
        ConfigFile::Register({key, [key, apply](const std::string& v) {
                                  std::string error;
                                  if (!apply(v, error))
                                      Engine::Log::Error("Config", "setting '", key, "' refused: ", error,
                                                         "; the default stays");
                              }});
    }
}

void AppShell::RegisterTemplates() {
    AdsPanel::RegisterTemplate();
    CheckNetPanel::RegisterTemplate();
    ImportPanel::RegisterTemplate();
    // The promoted apps' icon, banner and list row, and the dialogs that show them.
    AppIcon::RegisterTemplates();
    AdItem::RegisterTemplate();
    RatePanel::RegisterTemplate();
    MoreGamePanel::RegisterTemplate();
    ProtocolPanel::RegisterTemplate();
    // The menu with its skin screen, the settings, and the run's skin view.
    MainView::RegisterTemplate();
    SettingPanel::RegisterTemplate();
    SkinUiGame::RegisterWithRun();
}

void AppShell::Start(bool playerLater) {
    RegisterTemplates();
    // The ad networks hand their events to the main thread.
    BrindleTools::MainThreadDispatcher::Initialize();
    if (!BrindleTools::SDKManager::Instance()) {
        using Shell = BrindleTools::SDKManager;
        Shell::SetServices({
            // The cross-promotion catalogue first: released last.
            Shell::Service<PromoManager>(),
            Shell::Service<AdController>(),
            Shell::Service<VideoAdManager>(),
            Shell::Service<AdmobManager>(),
        });
        Engine::SceneObject::Create("SDKManager")->AddComponent<Shell>();
    }
    // The in-house ad's manager comes with its player; one made earlier without it gives way.
    auto makePlayer = [] {
        OurAdsManager* ours = OurAdsManager::Instance();
        if (!ours || !ours->adsPanel) AdsPanel::CreateManager();
    };
    if (playerLater)
        AfterFrames(kPlayerDelayFrames, makePlayer);
    else
        makePlayer();
}
