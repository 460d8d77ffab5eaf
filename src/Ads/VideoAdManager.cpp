/*
 * Keeps a rewarded video and a full-screen ad loaded from the video network and reports rewarded
 * shows that were watched to the end. ShowRewardedAd moves the ad from rewarded_ to showing_ and
 * at once loads the next. The ads' events pass through Relay to the main thread, where each
 * handler first compares the ad with the one its slot holds now, so a late event of a replaced ad
 * changes nothing. Update must keep running, as it ticks the network.
 */
#include "Ads/VideoAdManager.h"

#include "Ads/AdNetworks.h"
#include "Ads/VideoAdID.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/Log.h"

namespace {
constexpr const char* kLog = "VideoAdManager";
}  // namespace

template <class... Args, class Handle>
std::function<void(Args...)> VideoAdManager::Relay(const std::shared_ptr<IFullScreenAd>& ad, Handle handle) {
    Engine::Ref<VideoAdManager> self(this);
    // The handler is stored in the ad's own event, so a strong pointer here would make the ad keep
    // itself alive.
    std::weak_ptr<IFullScreenAd> weak = ad;
    return [self, weak, handle](Args... args) {
        BrindleTools::MainThreadDispatcher::QueueOnMainThread([self, weak, handle, args...] {
            // Checked on the main thread, when the call is about to run: the manager or the ad may
            // have gone since it was queued. `raised` also keeps the ad alive while a handler
            // resets the slot that owned it.
            auto raised = weak.lock();
            if (self && raised) handle(*self.get(), raised.get(), args...);
        });
    };
}

bool VideoAdManager::isCacheRewardFinish() const {
    return rewarded_ && rewarded_->IsLoaded();
}

bool VideoAdManager::isCacheInterstitialFinish() const {
    return interstitial_ && interstitial_->IsLoaded();
}

void VideoAdManager::Init() {
    if (isInit) return;
    isInit = true;
    BrindleTools::MainThreadDispatcher::Initialize();
    if (!sdk_) sdk_ = AdNetworks::Create(AdNetworks::Network::VideoAd);
    if (!sdk_) {
        Engine::Log::Error(kLog, "no video ad network on this platform");
        return;
    }
    Engine::Log::Debug(kLog, "Init: game id ", VideoAdID::GameId);
    // Captures nothing, so the answer may come on the network's thread and after this manager is
    // gone.
    sdk_->Initialize(VideoAdID::GameId, [](const std::vector<IAdNetwork::AdapterStatus>& adapters) {
        for (const auto& a : adapters)
            Engine::Log::Info(kLog, "network ", a.name, a.ready ? " is initialized." : " not ready.");
    });
    LoadInterstitial();
    LoadRewarded();
}

void VideoAdManager::Release() {
    for (auto* ad : {&rewarded_, &showing_, &interstitial_})
        if (*ad) {
            (*ad)->Destroy();
            ad->reset();
        }
    // Dropped without being called: a show cut off by Release reports nothing.
    rewardCallback_ = nullptr;
    sdk_.reset();
}

void VideoAdManager::OnDestroy() {
    Release();
}

void VideoAdManager::Update() {
    if (sdk_) sdk_->Tick();
}

void VideoAdManager::LoadRewarded() {
    if (!sdk_) return;
    // The ad that was loading is let go; its answer no longer counts.
    if (rewarded_ && rewarded_ != showing_) rewarded_->Destroy();
    rewarded_ = sdk_->CreateAd(IFullScreenAd::Format::Rewarded, VideoAdID::RewardedPlacement);
    if (!rewarded_) return;
    // Tells ShowRewardedAd that a load is under way, so it does not start another. OnRewardLoaded
    // or OnRewardFailedToLoad clears it.
    isCachingReward = true;
    rewarded_->OnAdLoaded.Add(
        Relay<>(rewarded_, [](VideoAdManager& m, IFullScreenAd* a) { m.OnRewardLoaded(a); }));
    rewarded_->OnAdFailedToLoad.Add(Relay<std::string>(
        rewarded_,
        [](VideoAdManager& m, IFullScreenAd* a, const std::string& msg) { m.OnRewardFailedToLoad(a, msg); }));
    rewarded_->OnUserEarnedReward.Add(Relay<IFullScreenAd::Reward>(
        rewarded_,
        [](VideoAdManager& m, IFullScreenAd* a, const IFullScreenAd::Reward&) { m.OnShownEarned(a); }));
    rewarded_->OnAdClosed.Add(
        Relay<>(rewarded_, [](VideoAdManager& m, IFullScreenAd* a) { m.OnShownClosed(a); }));
    rewarded_->OnAdFailedToShow.Add(Relay<std::string>(
        rewarded_,
        [](VideoAdManager& m, IFullScreenAd* a, const std::string& msg) { m.OnShownFailed(a, msg); }));
    // Comes after the handlers are added, so that no answer can be missed.
    rewarded_->LoadAd({});
}

void VideoAdManager::LoadInterstitial() {
    if (!sdk_) return;
    if (interstitial_) interstitial_->Destroy();
    interstitial_ = sdk_->CreateAd(IFullScreenAd::Format::Interstitial, VideoAdID::InterstitialPlacement);
    if (!interstitial_) return;
    interstitial_->OnAdFailedToLoad.Add(Relay<std::string>(
        interstitial_,
        [](VideoAdManager& m, IFullScreenAd* a, const std::string& msg) { m.OnInterFailedToLoad(a, msg); }));
    interstitial_->LoadAd({});
}

void VideoAdManager::ShowRewardedAd(std::function<void(bool)> callback) {
    // With nothing loaded or loading, this only starts a load, and the callback is not kept.
    if (!isCachingReward && !isCacheRewardFinish()) {
        Engine::Log::Debug(kLog, "no rewarded video loaded; loading one");
        LoadRewarded();
        return;
    }
    rewardCallback_ = std::move(callback);
    if (showing_ && showing_ != rewarded_) showing_->Destroy();
    showing_ = rewarded_;
    shownEarned_ = false;
    // A video still loading cannot show: the network says so and nothing is reported.
    showing_->Show();
    // Empties the slot for the next video, which loads while this one plays; LoadRewarded sets the
    // flag again.
    isCachingReward = false;
    rewarded_.reset();
    LoadRewarded();
}

void VideoAdManager::OnRewardLoaded(IFullScreenAd* ad) {
    if (ad != rewarded_.get()) return;
    Engine::Log::Debug(kLog, "rewarded video loaded");
    isCachingReward = false;
}

void VideoAdManager::OnRewardFailedToLoad(IFullScreenAd* ad, const std::string& message) {
    if (ad != rewarded_.get()) return;
    Engine::Log::Debug(kLog, "rewarded video failed to load: ", message);
    // No retry here: with the flag clear, the next ShowRewardedAd or the end of a completed show
    // starts a new load.
    isCachingReward = false;
}

void VideoAdManager::OnShownEarned(IFullScreenAd* ad) {
    // Only noted here; the callback waits until the ad is closed.
    if (ad == showing_.get()) shownEarned_ = true;
}

void VideoAdManager::OnShownClosed(IFullScreenAd* ad) {
    if (ad != showing_.get()) return;
    const bool completed = shownEarned_;
    showing_.reset();
    if (!completed) {
        Engine::Log::Debug(kLog, "rewarded video skipped");
        return;
    }
    // Taken out of the member before the call, since the callback may call ShowRewardedAd, which
    // stores a new one.
    auto callback = std::move(rewardCallback_);
    rewardCallback_ = nullptr;
    // The next video was requested when this one was shown; this loads again only if that request
    // has failed meanwhile.
    if (!isCachingReward && !isCacheRewardFinish()) LoadRewarded();
    if (callback) callback(true);
}

void VideoAdManager::OnShownFailed(IFullScreenAd* ad, const std::string& message) {
    if (ad != showing_.get()) return;
    Engine::Log::Debug(kLog, "rewarded video failed to show: ", message);
    showing_.reset();
}

void VideoAdManager::OnInterFailedToLoad(IFullScreenAd* ad, const std::string& message) {
    if (ad != interstitial_.get()) return;
    Engine::Log::Debug(kLog, "full-screen ad failed to load: ", message);
    StartRoutine(RetryInterstitial());
}

Engine::Routine VideoAdManager::RetryInterstitial() {
    co_await Engine::WaitForSecondsRealtime(kInterstitialRetrySeconds);
    // Checked after the wait, because LoadInterstitial destroys the ad it replaces and would throw
    // away one loaded meanwhile. A further failure comes back here through OnInterFailedToLoad.
    if (!isCacheInterstitialFinish()) LoadInterstitial();
}
