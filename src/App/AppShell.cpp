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
#include "Screens/AdsPanel.h"
#include "Screens/CheckNetPanel.h"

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
}

void AppShell::Start() {
    RegisterTemplates();
    // The ad networks hand their events to the main thread.
    BrindleTools::MainThreadDispatcher::Initialize();
    if (!BrindleTools::SDKManager::Instance()) {
        using Shell = BrindleTools::SDKManager;
        Shell::SetServices({
            // PromoManager, the cross-promotion catalogue, is the first service.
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
