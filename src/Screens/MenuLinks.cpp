#include "Screens/MenuLinks.h"

#include "Ads/AdController.h"
#include "Ads/RewardedVideo.h"
#include "Engine/Core/Component.h"
#include "Panel/UIManager.h"
#include "Promotion/PromoManager.h"

void MenuLinks::RequestRewardedVideo(const std::string& placement, const std::string& detail,
                                     Engine::Component* owner, VideoResult onResult) {
    RewardedVideo::Request(placement, detail, owner, [onResult](bool success, AdType) {
        if (onResult) onResult(success);
    });
}

void MenuLinks::ShowInterstitial() {
    // Nothing to follow up: the caller goes on at once whatever the ad does.
    if (AdController* ads = AdController::Instance()) ads->_ShowInterstitialAd([](bool, AdType) {});
}

void MenuLinks::OpenDownload(SongData* /*song*/, const std::string& /*kind*/) {
    UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, true);
}

int MenuLinks::NewPromotedApps() {
    const PromoManager* promo = PromoManager::GetInstance();
    return promo ? promo->GetNewAppNum() : 0;
}

void MenuLinks::CoinFlyIn(Engine::Transform*, Engine::Vector3, Engine::Vector3, Engine::Transform*) {}

Engine::Component* MenuLinks::CreateSongList(Engine::RectTransform*, Engine::Component*) {
    return nullptr;
}

void MenuLinks::ReloadSongList(Engine::Component*, int) {}

void MenuLinks::RefreshSongList(Engine::Component*) {}
