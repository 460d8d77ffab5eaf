#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "Ads/IAdNetwork.h"
#include "BrindleTools/Singleton.h"
#include "Engine/Core/Routine.h"

// The first ad network's wrapper. It keeps one rewarded video and one full-screen ad loaded at
// all times, loads again after each showing, retries a failed load after 1, 3, 5, ... 19 s and
// gives up after the tenth failure in a row (the next query starts afresh), and turns the SDK's
// events into one result per showing, 0.25 s after the ad closes: for a rewarded video whether
// the reward was earned, for a full-screen ad shown as a reward always true. No banner is ever
// asked for.
//
// The SDK raises its events on its own thread. Each handler here only hands the event to the main
// thread (MainThreadDispatcher), where the wrapper's fields change and its routines run; events of
// an ad the wrapper has replaced are dropped there, as its handlers were detached.
class AdmobManager : public BrindleTools::Singleton<AdmobManager> {
public:
    // Steps of the retry rotation; every request of a format goes to the same ad unit.
    enum class RewardType : int32_t { HIGH = 0, MID = 1, LOW = 2, AUTO = 3 };
    enum class InterType : int32_t { HIGH = 0, MID = 1, LOW = 2, AUTO = 3 };

    static constexpr float kResultDelaySeconds = 0.25f;
    static constexpr float kFirstRetrySeconds = 1.0f;
    static constexpr float kRetryGrowthSeconds = 2.0f;
    static constexpr float kGiveUpAboveSeconds = 20.0f;
    static constexpr const char* kKeyword = "game";
    static constexpr const char* kBackgroundExtra = "color_bg";
    static constexpr const char* kBackgroundColour = "9B30FF";

    static AdmobManager* Instance() { return GetInstance(); }

    bool isInit = false;
    std::shared_ptr<IFullScreenAd> rewardedAd;    // replaced by every rewarded load request
    std::shared_ptr<IFullScreenAd> interstitial;  // replaced by every full-screen load request
    bool isCachingReward = false;                 // a rewarded load runs or waits for its retry
    bool isCachingInter = false;
    RewardType curRewardType = RewardType::HIGH;
    InterType curInterType = InterType::HIGH;
    float requestRewardAdDeltaTime = kFirstRetrySeconds;
    float requestInterstitialAdDeltaTime = kFirstRetrySeconds;
    bool isReward = false;  // the current showing earned its reward
    std::function<void(bool)> ShowVideoRewardFun;
    std::function<void(bool)> ShowInterstitialRewardFun;
    std::function<void()> loadRewardedAdSuccess;  // called when a rewarded video has loaded

    // Once: starts the SDK and loads both formats. Later calls do nothing.
    void Init() override;
    // Destroys the ads and stops the SDK.
    void Release() override;

    // A rewarded video is loaded; otherwise starts loading one if none is on its way.
    bool IsAdRewardReceive();
    // Shows the loaded rewarded video; `callback` hears whether its reward was earned.
    bool ShowRewardedAd(std::function<void(bool)> callback);
    // A full-screen ad is loaded; otherwise starts loading one if none is on its way.
    bool IsLoadInterstitial();
    // Shows the loaded full-screen ad as a reward; `callback` hears true when it closes.
    bool ShowRewardedAdWithInterstitial(std::function<void(bool)> callback);
    void RequestRewardedAd(RewardType type);
    void RequestInterstitial(InterType type);

    static RewardType NextRewardType(RewardType type);
    static InterType NextInterType(InterType type);
    // Every load carries the keyword "game" and the background colour extra.
    static AdRequest StandardRequest();

    // The SDK to use; Init asks AdNetworks for one when none was set.
    void SetNetwork(std::shared_ptr<IAdNetwork> network) { sdk_ = std::move(network); }
    IAdNetwork* network() const { return sdk_.get(); }

    void Update() override;
    void OnDestroy() override;

    // `--show ADNETWORK`: the network's own overlay, with a rewarded video shown as soon as one
    // has loaded.
    static void RegisterPreview();

private:
    Engine::Routine ShowWhenLoaded();
    // An SDK handler that runs `handle` on the main thread, for the ad that raised the event.
    template <class... Args, class Handle>
    std::function<void(Args...)> Relay(const std::shared_ptr<IFullScreenAd>& ad, Handle handle);
    void DetachRewardHandlers();
    void DetachInterHandlers();

    void OnRewardLoaded(IFullScreenAd* ad);
    void OnRewardFailedToLoad(IFullScreenAd* ad, const std::string& message);
    void OnRewardOpening(IFullScreenAd* ad);
    void OnRewardFailedToShow(IFullScreenAd* ad, const std::string& message);
    void OnRewardEarned(IFullScreenAd* ad);
    void OnRewardClosed(IFullScreenAd* ad);
    void OnInterLoaded(IFullScreenAd* ad);
    void OnInterFailedToLoad(IFullScreenAd* ad, const std::string& message);
    void OnInterClosed(IFullScreenAd* ad);

    Engine::Routine RewardRetry(float wait);
    Engine::Routine InterRetry(float wait);
    Engine::Routine DeliverVideoResult();
    Engine::Routine DeliverInterstitialResult();

    std::shared_ptr<IAdNetwork> sdk_;
    std::array<int, 6> rewardHandlers_{};
    std::array<int, 6> interHandlers_{};
};
