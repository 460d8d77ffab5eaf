#pragma once
#include <functional>
#include <string>

#include "Ads/AdType.h"
#include "BrindleTools/Singleton.h"
#include "Engine/Core/Routine.h"

// The one way the game shows advertising. _ShowRewardAd takes the first source that has a
// rewarded video ready: the first network's full-screen ad shown as a reward, then its rewarded
// video, then the second video network, then the in-house ad, which always takes the request (and
// may refuse it by its pacing). Every outcome goes to the analytics sink with the caller's
// placement. Screens do not call it directly but through RewardedVideo::Request, which brings
// the result to the main thread once.
//
// Its per-frame update also watches the network: a check every 60 s while connected, every 10 s
// after a failure (30 s at the latest while one is running); from the fourth check after three
// failures in a row it puts up the CHECKNET notice at each check start, unless a full-screen ad is
// loaded, and the first successful check takes it down.
class AdController : public BrindleTools::Singleton<AdController> {
public:
    using RewardCallback = std::function<void(bool success, AdType source)>;
    // A connectivity check as a timed routine that reports connected or not.
    using ConnectivityCheck = std::function<Engine::Routine(std::function<void(bool)>)>;

    static constexpr float kCheckRunningSeconds = 30.0f;
    static constexpr float kCheckPassedSeconds = 60.0f;
    static constexpr float kCheckFailedSeconds = 10.0f;
    static constexpr int kFailuresBeforeNotice = 3;

    // The analytics events of the rewarded requests.
    static constexpr const char* kEventInterComplete = "AdMobInterRewardAdShowComplete";
    static constexpr const char* kEventAdmobComplete = "AdMobRewardAdShowComplete";
    static constexpr const char* kEventAdmobFail = "AdMobRewardAdShowFail";
    static constexpr const char* kEventVideoComplete = "VideoAdRewardAdShowComplete";
    static constexpr const char* kEventVideoFail = "VideoAd RewardAd Show Fail";
    static constexpr const char* kEventOurComplete = "OurAdsRewardAdShowComplete";
    static constexpr const char* kEventOurFail = "OurAdsRewardAdShowFail";

    static AdController* Instance() { return GetInstance(); }

    RewardCallback actionRewardFun;   // the most recent rewarded request's callback
    RewardCallback actionInterFun;    // the most recent _ShowInterstitialAd's
    std::string EventKey1;            // the most recent rewarded request's placement
    std::string EventKey2;            // and its detail ("" when none)
    float passTime = 0;               // since the last network check started
    float deltaNetworkCheckTime = 0;  // until the next one
    int networkFailedTimes = 0;       // failed checks in a row

    void Init() override;

    // Shows a rewarded video from the first ready source; `action` later hears the outcome, from
    // whatever thread the source answers on, or not at all when a network video fails to show.
    void _ShowRewardAd(RewardCallback action, const std::string& msg, const std::string& msg2);
    // Shows nothing: calls `action(true, Admob)` before returning.
    void _ShowInterstitialAd(RewardCallback action);
    // A full-screen ad is loaded in either network (the first one starts loading one if needed).
    bool IsInterstitialLoaded();

    void Update() override;

    // The check the watch runs: NetworkChecker::CheckGoogleConnectivity unless replaced (null
    // restores it).
    static void SetConnectivityCheck(ConnectivityCheck check);

    // An analytics event with the placement as label and, when there is one, the detail as value.
    static void SendEvent(const std::string& name, const std::string& placement, const std::string& detail);

private:
    // The in-house ad, with the most recent request's callback and keys.
    void ShowOurAd();
    void OnNetworkChecked(bool connected);
    static ConnectivityCheck& Check();
};
