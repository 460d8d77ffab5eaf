/*
 * Registers the promotion templates and puts the catalogue service on the app shell, whether or
 * not a shell exists yet.
 */
#include "App/PromoScreens.h"

#include "BrindleTools/SDKManager.h"
#include "Engine/Core/SceneObject.h"
#include "Promotion/AdItem.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"

void PromoScreens::RegisterTemplates() {
    AppIcon::RegisterTemplates();
    AdItem::RegisterTemplate();
    RatePanel::RegisterTemplate();
    MoreGamePanel::RegisterTemplate();
    ProtocolPanel::RegisterTemplate();
}

void PromoScreens::StartCatalogue() {
    using Shell = BrindleTools::SDKManager;
    // Makes a repeated call harmless: an existing catalogue is kept.
    if (PromoManager::GetInstance()) return;
    if (Shell::Instance()) {
        Shell::AddSingleton<PromoManager>();
        return;
    }
    // The service list is handed over before the shell component is added, so it is in place when
    // the shell comes up.
    Shell::SetServices({Shell::Service<PromoManager>()});
    Engine::SceneObject::Create("SDKManager")->AddComponent<Shell>();
}
