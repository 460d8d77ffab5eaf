#include "App/AppShell.h"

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
#include "Screens/MainView.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"
#include "Screens/SettingPanel.h"
#include "Screens/SkinUiGame.h"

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

void AppShell::Start() {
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
    OurAdsManager* ours = OurAdsManager::Instance();
    if (!ours || !ours->adsPanel) AdsPanel::CreateManager();
}
