/*
 * Passes each menu request on to the singleton or panel that serves it and keeps no state of its
 * own. The song list travels through the menus as a plain component and is cast back here, so a
 * null or a component of another type turns a reload or refresh into a no-op. Without an ad
 * controller or a promotion manager the call does nothing or answers zero, while opening a
 * download needs a live panel manager.
 */
#include "Screens/MenuLinks.h"

#include "Ads/AdController.h"
#include "Ads/RewardedVideo.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/SceneObject.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/UIManager.h"
#include "Promotion/PromoManager.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/SongListView.h"

void MenuLinks::RequestRewardedVideo(const std::string& placement, const std::string& detail,
                                     Engine::Component* owner, VideoResult onResult) {
    // The lambda keeps its own copy of the callback, which may be empty; the ad type is dropped
    // because menus only ask about success.
    RewardedVideo::Request(placement, detail, owner, [onResult](bool success, AdType) {
        if (onResult) onResult(success);
    });
}

void MenuLinks::ShowInterstitial() {
    // Nothing to follow up: the caller goes on at once whatever the ad does.
    if (AdController* ads = AdController::Instance()) ads->_ShowInterstitialAd([](bool, AdType) {});
}

void MenuLinks::OpenDownload(SongData* song, const std::string& kind) {
    UIBase* panel = UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, true);
    if (auto* download = dynamic_cast<DownLoadPanel*>(panel)) download->InitData(song, kind);
}

int MenuLinks::NewPromotedApps() {
    const PromoManager* promo = PromoManager::GetInstance();
    return promo ? promo->GetNewAppNum() : 0;
}

void MenuLinks::CoinFlyIn(Engine::Transform* owner, Engine::Vector3 from, Engine::Vector3 to,
                          Engine::Transform* icon) {
    CollectCoinsEff::CollectCoin(owner, from, to, icon);
}

Engine::Component* MenuLinks::CreateSongList(Engine::RectTransform* area, Engine::Component* menu) {
    if (!area) return nullptr;
    SongListView* list = SongListView::Create(area);
    // The host is set after Create returns, so nothing that runs inside Create can count on it.
    if (list) list->mainView = menu;
    return list;
}

void MenuLinks::ReloadSongList(Engine::Component* list, int tab) {
    if (auto* songs = dynamic_cast<SongListView*>(list)) songs->ReloadData(tab);
}

void MenuLinks::RefreshSongList(Engine::Component* list) {
    if (auto* songs = dynamic_cast<SongListView*>(list)) songs->RefreshItems();
}
