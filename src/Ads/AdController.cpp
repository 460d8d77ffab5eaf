/*
 * Passes a rewarded request down a chain of ad sources and runs a timed network check from the
 * frame update. The first network's callbacks carry their own copies of the request, while the
 * other sources read the controller's fields when they answer. The network check runs as a
 * routine, and its answer sets both the wait before the next check and the failure count that
 * Update tests when that check starts.
 */
#include "Ads/AdController.h"

#include "Ads/AdmobManager.h"
#include "Ads/OurAdsManager.h"
#include "Ads/VideoAdManager.h"
#include "BrindleTools/NetworkChecker.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Panel/UIManager.h"

namespace {
constexpr const char* kLog = "AdController";
}  // namespace

AdController::ConnectivityCheck& AdController::Check() {
    // A function-local static is built on first use, so a replacement check can be set before any
    // controller exists.
    static ConnectivityCheck check;
    return check;
}

void AdController::SetConnectivityCheck(ConnectivityCheck check) {
    Check() = std::move(check);
}

void AdController::Init() {
    SetInstance(this);
}

void AdController::SendEvent(const std::string& name, const std::string& placement,
                             const std::string& detail) {
    if (detail.empty())
        BrindleTools::OurGameAnalysis::Event(name, placement);
    else
        BrindleTools::OurGameAnalysis::Event(name, placement, detail);
}

void AdController::_ShowRewardAd(RewardCallback action, const std::string& msg, const std::string& msg2) {
    // Stored before a source is chosen, because ShowOurAd takes no arguments and reads all three
    // fields back.
    actionRewardFun = action;
    EventKey1 = msg;
    EventKey2 = msg2;
    Engine::Log::Debug(kLog, "rewarded video asked for: ", msg, msg2.empty() ? "" : " / ", msg2);

    // The first network's completions answer this request, whatever is asked for later.
    AdmobManager* admob = AdmobManager::Instance();
    if (admob && admob->IsLoadInterstitial()) {
        admob->ShowRewardedAdWithInterstitial([action, msg, msg2](bool success) {
            if (action) action(success, AdType::Admob);
            if (success) SendEvent(kEventInterComplete, msg, msg2);
        });
        return;
    }
    if (admob && admob->IsAdRewardReceive()) {
        admob->ShowRewardedAd([action, msg, msg2](bool success) {
            if (action) action(success, AdType::Admob);
            if (success) SendEvent(kEventAdmobComplete, msg, msg2);
        });
        return;
    }
    VideoAdManager* video = VideoAdManager::Instance();
    // While isCachingReward is set the second network is passed over, and the request falls
    // through to the in-house ad at the end.
    if (video && !video->isCachingReward) {
        // Without a loaded video the second network only starts loading: the player sees ours.
        if (!video->isCacheRewardFinish()) ShowOurAd();
        // Getting here means the first network had neither kind of ad ready, so its failure is
        // reported now, before the second network has answered.
        SendEvent(kEventAdmobFail, msg, msg2);
        Engine::Ref<AdController> self(this);
        video->ShowRewardedAd([self](bool success) {
            if (!self) return;
            if (success) SendEvent(kEventVideoComplete, self->EventKey1, self->EventKey2);
            if (self->actionRewardFun) self->actionRewardFun(success, AdType::VideoAd);
        });
        return;
    }
    ShowOurAd();
}

void AdController::ShowOurAd() {
    SendEvent(kEventVideoFail, EventKey1, EventKey2);
    Engine::Ref<AdController> self(this);
    OurAdsManager::Instance()->ShowRewardedAd([self](bool success) {
        if (!self) return;
        if (self->actionRewardFun) self->actionRewardFun(success, AdType::OurAd);
        SendEvent(success ? kEventOurComplete : kEventOurFail, self->EventKey1, self->EventKey2);
    });
}

void AdController::_ShowInterstitialAd(RewardCallback action) {
    actionInterFun = action;
    if (action) action(true, AdType::Admob);
}

bool AdController::IsInterstitialLoaded() {
    AdmobManager* admob = AdmobManager::Instance();
    if (admob && admob->IsLoadInterstitial()) return true;
    VideoAdManager* video = VideoAdManager::Instance();
    return video && video->isCacheInterstitialFinish();
}

void AdController::Update() {
    passTime += Engine::Time::deltaTime;
    // The wait starts at 0, so the first frame with a positive delta time already starts a check.
    if (passTime <= deltaNetworkCheckTime) return;
    passTime = 0;
    // Set before the check starts: a check that answers at once stores its own 60 or 10 seconds
    // through OnNetworkChecked, and assigning 30 afterwards would overwrite that.
    deltaNetworkCheckTime = kCheckRunningSeconds;
    // The notice goes up as the check starts, from the failures before it; put up first, it comes
    // down again at once when the check answers at once that the network is back.
    if (networkFailedTimes >= kFailuresBeforeNotice && !IsInterstitialLoaded())
        UIManager::Instance()->ShowPanel(UIManager::UIType::CHECKNET, false);
    Engine::Ref<AdController> self(this);
    auto done = [self](bool connected) {
        if (self) self->OnNetworkChecked(connected);
    };
    if (Check())
        StartRoutine(Check()(done));
    else
        StartRoutine(BrindleTools::NetworkChecker::CheckGoogleConnectivity(done));
}

void AdController::OnNetworkChecked(bool connected) {
    if (connected) {
        deltaNetworkCheckTime = kCheckPassedSeconds;
        networkFailedTimes = 0;
        UIManager::Instance()->HidePanel(UIManager::UIType::CHECKNET, false);
    } else {
        // The wait counts from the start of the check, since passTime keeps running while it is
        // out. A check that fails after 4 seconds is followed by another about 6 seconds later;
        // one that fails after 12 is followed on the next update.
        deltaNetworkCheckTime = kCheckFailedSeconds;
        ++networkFailedTimes;
    }
}
