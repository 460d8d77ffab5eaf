#include "Screens/MenuLinks.h"

#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Panel/UIManager.h"

namespace {
constexpr const char* kLog = "MenuLinks";
}

void MenuLinks::RequestRewardedVideo(const std::string& placement, const std::string& detail,
                                     Engine::Component* owner, VideoResult onResult) {
    // No ad layer in this build: the answer is no video, on a later frame as a real one comes.
    Engine::Log::Info(kLog, "no ad layer for rewarded video ", placement, detail.empty() ? "" : " ", detail);
    Engine::Ref<Engine::Component> watch(owner);
    BrindleTools::MainThreadDispatcher::QueueOnMainThread([watch, onResult] {
        if (watch && onResult) onResult(false);
    });
}

void MenuLinks::ShowInterstitial() {}

void MenuLinks::OpenDownload(SongData* /*song*/, const std::string& /*kind*/) {
    UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, true);
}

int MenuLinks::NewPromotedApps() {
    return 0;
}

void MenuLinks::CoinFlyIn(Engine::Transform*, Engine::Vector3, Engine::Vector3, Engine::Transform*) {}

Engine::Component* MenuLinks::CreateSongList(Engine::RectTransform*, Engine::Component*) {
    return nullptr;
}

void MenuLinks::ReloadSongList(Engine::Component*, int) {}

void MenuLinks::RefreshSongList(Engine::Component*) {}
