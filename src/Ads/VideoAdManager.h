#pragma once
#include <functional>
#include <memory>

#include "Ads/IAdNetwork.h"
#include "BrindleTools/Singleton.h"
#include "Engine/Core/Routine.h"

// The second video network's wrapper: one rewarded placement, loaded when asked for, and one
// full-screen placement kept loaded. A rewarded video watched to the end calls the kept callback
// with true; one skipped or failing calls nothing.
//
// As with the first network, the SDK's events are handed to the main thread before anything
// here changes.
class VideoAdManager : public BrindleTools::Singleton<VideoAdManager> {
public:
    // A full-screen load that failed is tried again after this long.
    static constexpr float kInterstitialRetrySeconds = 30.0f;

    static VideoAdManager* Instance() { return GetInstance(); }

    bool isInit = false;
    bool isCachingReward = false;  // a rewarded video is being loaded
    // A rewarded video is loaded and ready.
    bool isCacheRewardFinish() const;
    // A full-screen ad is loaded and ready.
    bool isCacheInterstitialFinish() const;

    // Starts the network with the game id and loads both placements.
    void Init() override;
    void Release() override;

    // With a rewarded video loaded or loading: keeps `callback`, shows the video, and starts
    // loading the next one. Otherwise only starts loading one; `callback` is then never called.
    void ShowRewardedAd(std::function<void(bool)> callback);

    void SetNetwork(std::shared_ptr<IAdNetwork> network) { sdk_ = std::move(network); }
    IAdNetwork* network() const { return sdk_.get(); }

    void Update() override;
    void OnDestroy() override;

private:
    template <class... Args, class Handle>
    std::function<void(Args...)> Relay(const std::shared_ptr<IFullScreenAd>& ad, Handle handle);
    void LoadRewarded();
    void LoadInterstitial();
    void OnRewardLoaded(IFullScreenAd* ad);
    void OnRewardFailedToLoad(IFullScreenAd* ad, const std::string& message);
    void OnShownEarned(IFullScreenAd* ad);
    void OnShownClosed(IFullScreenAd* ad);
    void OnShownFailed(IFullScreenAd* ad, const std::string& message);
    void OnInterFailedToLoad(IFullScreenAd* ad, const std::string& message);
    Engine::Routine RetryInterstitial();

    std::shared_ptr<IAdNetwork> sdk_;
    std::shared_ptr<IFullScreenAd> rewarded_;      // loading or loaded
    std::shared_ptr<IFullScreenAd> showing_;       // the video being shown
    std::shared_ptr<IFullScreenAd> interstitial_;  // the full-screen placement
    std::function<void(bool)> rewardCallback_;
    bool shownEarned_ = false;
};
