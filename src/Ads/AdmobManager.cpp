/*
 * Runs two cycles side by side, one for rewarded videos and one for full-screen ads: request,
 * load, show, close, request again. A request swaps in a new ad object, attaches handlers and
 * starts the load; the handlers that change state are relayed to the main thread, where a
 * comparison with the current ad filters out those of a replaced one. A caching flag per format is
 * set before a fresh series of loads and cleared when one succeeds or the retries run out, so that
 * queries do not start a second load. An SDK must be in place before any request, either set
 * beforehand or created by Init.
 */
#include "Ads/AdmobManager.h"

#include <stdexcept>

#include "Ads/AdNetworks.h"
#include "Ads/AdmobID.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/Log.h"
#include "Panel/ScreenPreviews.h"

namespace {
constexpr const char* kLog = "AdmobManager";
}  // namespace

// Builds the function to attach to an ad's event. Run by the SDK, it copies the arguments into a
// queued call, and `handle` runs later on the main thread. The ad is held weakly because the ad
// itself stores this function: a shared pointer would make the ad keep itself alive.
template <class... Args, class Handle>
std::function<void(Args...)> AdmobManager::Relay(const std::shared_ptr<IFullScreenAd>& ad, Handle handle) {
    Engine::Ref<AdmobManager> self(this);
    std::weak_ptr<IFullScreenAd> weak = ad;
    return [self, weak, handle](Args... args) {
        BrindleTools::MainThreadDispatcher::QueueOnMainThread([self, weak, handle, args...] {
            auto raised = weak.lock();
            // Both can be gone by the time the queue gets here: the wrapper destroyed, or the ad
            // released. The event is then dropped.
            if (self && raised) handle(*self.get(), raised.get(), args...);
        });
    };
}

AdRequest AdmobManager::StandardRequest() {
    AdRequest r;
    r.keywords.push_back(kKeyword);
    r.extras[kBackgroundExtra] = kBackgroundColour;
    return r;
}

// Picks the step after a failed load. From HIGH the rotation swaps HIGH and AUTO for good; MID and
// LOW come up only if a caller requests one of them, as in MID, LOW, HIGH, AUTO, HIGH.
AdmobManager::RewardType AdmobManager::NextRewardType(RewardType type) {
    switch (type) {
        case RewardType::HIGH:
            return RewardType::AUTO;
        case RewardType::MID:
            return RewardType::LOW;
        case RewardType::LOW:
        case RewardType::AUTO:
            return RewardType::HIGH;
    }
    // Reached only by a value outside the enum, which restarts the rotation.
    return RewardType::HIGH;
}

// The same rotation as NextRewardType, for full-screen ads.
AdmobManager::InterType AdmobManager::NextInterType(InterType type) {
    switch (type) {
        case InterType::HIGH:
            return InterType::AUTO;
        case InterType::MID:
            return InterType::LOW;
        case InterType::LOW:
        case InterType::AUTO:
            return InterType::HIGH;
    }
    return InterType::HIGH;
}

void AdmobManager::Init() {
    if (isInit) return;
    isInit = true;
    Engine::Log::Debug(kLog, "Init: starting the ads SDK");
    // The SDK's events reach the wrapper through the dispatcher.
    BrindleTools::MainThreadDispatcher::Initialize();
    // A network given through SetNetwork before Init is kept; otherwise one is created here.
    if (!sdk_) sdk_ = AdNetworks::Create(AdNetworks::Network::Admob);
    if (!sdk_) {
        Engine::Log::Error(kLog, "no ads SDK on this platform");
        return;
    }
    // The callback captures nothing, since it may run on any thread and at any time after this
    // call.
    sdk_->Initialize(AdmobID::ApplicationId, [](const std::vector<IAdNetwork::AdapterStatus>& adapters) {
        for (const auto& a : adapters)
            Engine::Log::Info(kLog, "Adapter: ", a.name, a.ready ? " is initialized." : " not ready.");
    });
    // The flag goes up before the request, so a query made while the load runs sees it as on its
    // way and does not start another.
    if (!isCachingInter) {
        isCachingInter = true;
        RequestInterstitial(InterType::HIGH);
    }
    if (!isCachingReward) {
        isCachingReward = true;
        RequestRewardedAd(RewardType::HIGH);
    }
}

// Handlers come off first, while the ads they are attached to still exist; then the ads go, and
// the SDK that made them last. Every step copes with a null pointer, so a second call, such as the
// one from OnDestroy, does nothing.
void AdmobManager::Release() {
    DetachRewardHandlers();
    DetachInterHandlers();
    if (interstitial) interstitial->Destroy();
    if (rewardedAd) rewardedAd->Destroy();
    interstitial.reset();
    rewardedAd.reset();
    sdk_.reset();
}

void AdmobManager::OnDestroy() {
    Release();
}

void AdmobManager::Update() {
    if (sdk_) sdk_->Tick();
}

void AdmobManager::RegisterPreview() {
    ScreenPreviews::Register("ADNETWORK", [](Engine::App&) {
        AdmobManager* m = Instance();
        if (!m) throw std::runtime_error("the first ad network is not running");
        m->StartRoutine(m->ShowWhenLoaded());
    });
}

Engine::Routine AdmobManager::ShowWhenLoaded() {
    // The condition looks at the member anew at each check, so it follows the ad through retries
    // that replace the object.
    co_await Engine::WaitUntil([this] { return rewardedAd && rewardedAd->IsLoaded(); });
    ShowRewardedAd(
        [](bool earned) { Engine::Log::Info(kLog, "shown video closed, reward earned: ", earned); });
}

// ---- Queries and showings ----

bool AdmobManager::IsAdRewardReceive() {
    if (rewardedAd && rewardedAd->IsLoaded()) return true;
    Engine::Log::Debug(kLog, "no rewarded video loaded");
    // With no ad object, as before Init, the answer is a plain false and no load is started.
    if (!rewardedAd) return false;
    // The flag is false here when the retries have run out, so this query opens a new series of
    // loads from HIGH. While a load or a retry is pending it is true and nothing is requested.
    if (!isCachingReward) {
        isCachingReward = true;
        RequestRewardedAd(RewardType::HIGH);
    }
    return false;
}

// True means that a showing was started, not that a reward was earned: that comes later through
// the stored callback. There is room for one callback, so a new call replaces one still waiting.
bool AdmobManager::ShowRewardedAd(std::function<void(bool)> callback) {
    if (!rewardedAd) return false;
    ShowVideoRewardFun = std::move(callback);
    if (rewardedAd->IsLoaded()) {
        rewardedAd->Show();
        return true;
    }
    Engine::Log::Debug(kLog, "rewarded video asked for before it loaded");
    if (!isCachingReward) {
        isCachingReward = true;
        RequestRewardedAd(RewardType::HIGH);
    }
    return false;
}

// Follows the same rules as IsAdRewardReceive: no ad object means no load, and a new series starts
// only when none is pending.
bool AdmobManager::IsLoadInterstitial() {
    if (interstitial && interstitial->IsLoaded()) return true;
    if (!interstitial) return false;
    if (!isCachingInter) {
        isCachingInter = true;
        RequestInterstitial(InterType::HIGH);
    }
    return false;
}

bool AdmobManager::ShowRewardedAdWithInterstitial(std::function<void(bool)> callback) {
    if (!interstitial) return false;
    ShowInterstitialRewardFun = std::move(callback);
    if (interstitial->IsLoaded()) {
        interstitial->Show();
        return true;
    }
    Engine::Log::Debug(kLog, "full-screen ad asked for before it loaded; requesting a new one");
    isCachingInter = true;
    RequestInterstitial(InterType::HIGH);
    return false;
}

// ---- Load requests ----

void AdmobManager::RequestRewardedAd(RewardType type) {
    // Remembered so that a retry can work out the next step from it.
    curRewardType = type;
    // AUTO, the highest step, is 3, so all four named steps pass.
    if (static_cast<int32_t>(type) > 3) return;
    // Must come before the new ad is assigned: the stored ids belong to the old ad's events and
    // mean nothing to the new one's.
    if (rewardedAd) DetachRewardHandlers();
    if (!sdk_) {
        Engine::Log::Error(kLog, "rewarded video requested before Init");
        return;
    }
    rewardedAd = sdk_->CreateAd(IFullScreenAd::Format::Rewarded, AdmobID::RewardedUnitId);
    if (!rewardedAd) return;
    auto& ad = *rewardedAd;
    // The order of this list is a contract with DetachRewardHandlers, which removes each id by its
    // position. A handler added or moved here must be moved there as well.
    rewardHandlers_ = {
        ad.OnAdLoaded.Add(
            Relay<>(rewardedAd, [](AdmobManager& m, IFullScreenAd* a) { m.OnRewardLoaded(a); })),
        ad.OnAdFailedToLoad.Add(
            Relay<std::string>(rewardedAd, [](AdmobManager& m, IFullScreenAd* a,
                                              const std::string& msg) { m.OnRewardFailedToLoad(a, msg); })),
        ad.OnAdOpening.Add(
            Relay<>(rewardedAd, [](AdmobManager& m, IFullScreenAd* a) { m.OnRewardOpening(a); })),
        ad.OnAdFailedToShow.Add(
            Relay<std::string>(rewardedAd, [](AdmobManager& m, IFullScreenAd* a,
                                              const std::string& msg) { m.OnRewardFailedToShow(a, msg); })),
        ad.OnUserEarnedReward.Add(Relay<IFullScreenAd::Reward>(
            rewardedAd,
            [](AdmobManager& m, IFullScreenAd* a, const IFullScreenAd::Reward&) { m.OnRewardEarned(a); })),
        ad.OnAdClosed.Add(
            Relay<>(rewardedAd, [](AdmobManager& m, IFullScreenAd* a) { m.OnRewardClosed(a); })),
    };
    // Loading starts last, so that even an immediate answer finds its handlers attached.
    ad.LoadAd(StandardRequest());
}

void AdmobManager::RequestInterstitial(InterType type) {
    curInterType = type;
    if (static_cast<int32_t>(type) > 3) return;
    // The old ad gives up its handlers and is destroyed before its replacement is created.
    if (interstitial) {
        DetachInterHandlers();
        interstitial->Destroy();
    }
    if (!sdk_) {
        Engine::Log::Error(kLog, "full-screen ad requested before Init");
        return;
    }
    interstitial = sdk_->CreateAd(IFullScreenAd::Format::Interstitial, AdmobID::InterstitialUnitId);
    if (!interstitial) return;
    auto& ad = *interstitial;
    // The positions must match DetachInterHandlers. The opening, impression and paid handlers only
    // write to the log and touch no field of the wrapper, so they run directly on the SDK's thread
    // without Relay.
    interHandlers_ = {
        ad.OnAdLoaded.Add(
            Relay<>(interstitial, [](AdmobManager& m, IFullScreenAd* a) { m.OnInterLoaded(a); })),
        ad.OnAdFailedToLoad.Add(
            Relay<std::string>(interstitial, [](AdmobManager& m, IFullScreenAd* a,
                                                const std::string& msg) { m.OnInterFailedToLoad(a, msg); })),
        ad.OnAdOpening.Add([] { Engine::Log::Debug(kLog, "full-screen ad opening"); }),
        ad.OnAdClosed.Add(
            Relay<>(interstitial, [](AdmobManager& m, IFullScreenAd* a) { m.OnInterClosed(a); })),
        ad.OnAdDidRecordImpression.Add(
            [] { Engine::Log::Debug(kLog, "full-screen ad: impression recorded"); }),
        ad.OnAdPaid.Add([](const IFullScreenAd::AdValue& v) {
            // A micro is a millionth of the currency unit: 2500 micros are 0.0025.
            Engine::Log::Debug(kLog, "full-screen ad paid ", v.valueMicros, " micros ", v.currencyCode);
        }),
    };
    ad.LoadAd(StandardRequest());
}

// Removes by position the ids stored by RequestRewardedAd. Events already waiting in the main
// thread's queue are not recalled by this; the comparison at the top of each handler deals with
// those.
void AdmobManager::DetachRewardHandlers() {
    if (!rewardedAd) return;
    auto& ad = *rewardedAd;
    ad.OnAdLoaded.Remove(rewardHandlers_[0]);
    ad.OnAdFailedToLoad.Remove(rewardHandlers_[1]);
    ad.OnAdOpening.Remove(rewardHandlers_[2]);
    ad.OnAdFailedToShow.Remove(rewardHandlers_[3]);
    ad.OnUserEarnedReward.Remove(rewardHandlers_[4]);
    ad.OnAdClosed.Remove(rewardHandlers_[5]);
}

void AdmobManager::DetachInterHandlers() {
    if (!interstitial) return;
    auto& ad = *interstitial;
    ad.OnAdLoaded.Remove(interHandlers_[0]);
    ad.OnAdFailedToLoad.Remove(interHandlers_[1]);
    ad.OnAdOpening.Remove(interHandlers_[2]);
    ad.OnAdClosed.Remove(interHandlers_[3]);
    ad.OnAdDidRecordImpression.Remove(interHandlers_[4]);
    ad.OnAdPaid.Remove(interHandlers_[5]);
}

// ---- Rewarded events (main thread) ----

void AdmobManager::OnRewardLoaded(IFullScreenAd* ad) {
    // An event queued before its ad was replaced can still arrive here. Without this check it
    // would clear the flag of the newer load.
    if (ad != rewardedAd.get()) return;
    Engine::Log::Debug(kLog, "rewarded video loaded");
    // A success ends the run of failures, so the next one starts again at the shortest wait.
    requestRewardAdDeltaTime = kFirstRetrySeconds;
    isCachingReward = false;
    if (loadRewardedAdSuccess) loadRewardedAdSuccess();
}

void AdmobManager::OnRewardFailedToLoad(IFullScreenAd* ad, const std::string& message) {
    if (ad != rewardedAd.get()) return;
    Engine::Log::Debug(kLog, "rewarded video failed to load: ", message);
    // The caching flag stays true during the wait, which keeps queries from starting a load of
    // their own.
    StartRoutine(RewardRetry(requestRewardAdDeltaTime));
}

void AdmobManager::OnRewardOpening(IFullScreenAd* ad) {
    // Cleared at each opening, so a reward from an earlier showing cannot count for this one.
    if (ad == rewardedAd.get()) isReward = false;
}

void AdmobManager::OnRewardFailedToShow(IFullScreenAd* ad, const std::string& message) {
    // No result for this showing: the caller's screen stays as it was.
    if (ad == rewardedAd.get()) Engine::Log::Debug(kLog, "rewarded video failed to show: ", message);
}

void AdmobManager::OnRewardEarned(IFullScreenAd* ad) {
    if (ad == rewardedAd.get()) isReward = true;
}

void AdmobManager::OnRewardClosed(IFullScreenAd* ad) {
    if (ad != rewardedAd.get()) return;
    // isReward changes only when a video opens or pays out, so the load requested below leaves the
    // pending result alone.
    if (ShowVideoRewardFun) StartRoutine(DeliverVideoResult());
    isCachingReward = true;
    RequestRewardedAd(RewardType::HIGH);
}

// Waits, then either requests the next step or ends the series. The first failure waits 1 s,
// raises the wait to 3 and requests again; the ninth waits 17 s and raises it to 19. The tenth
// waits 19 s, reaches 21, which is above 20, and gives up without a request.
Engine::Routine AdmobManager::RewardRetry(float wait) {
    // Real time: a paused game still gets its ads.
    co_await Engine::WaitForSecondsRealtime(wait);
    requestRewardAdDeltaTime += kRetryGrowthSeconds;
    if (requestRewardAdDeltaTime > kGiveUpAboveSeconds) {
        Engine::Log::Debug(kLog, "rewarded video: giving up after repeated failures");
        // With the flag down and the wait back at 1 s, the next query can start a whole new
        // series.
        isCachingReward = false;
        requestRewardAdDeltaTime = kFirstRetrySeconds;
        co_return;
    }
    // A load that succeeded during the wait has cleared the flag; requesting now would throw that
    // ad away.
    if (isCachingReward) RequestRewardedAd(NextRewardType(curRewardType));
}

Engine::Routine AdmobManager::DeliverVideoResult() {
    co_await Engine::WaitForSecondsRealtime(kResultDelaySeconds);
    // Another delivery may have taken the callback during the wait.
    if (!ShowVideoRewardFun) co_return;
    // The member is emptied before the call, so the callback may itself start a showing and store
    // a new callback without losing it.
    auto fun = std::move(ShowVideoRewardFun);
    ShowVideoRewardFun = nullptr;
    // Read after the delay, so a reward event that reaches the main thread shortly after the close
    // event still counts.
    fun(isReward);
}

// ---- Full-screen events (main thread) ----

void AdmobManager::OnInterLoaded(IFullScreenAd* ad) {
    // As for rewarded videos, events of a replaced ad stop here.
    if (ad != interstitial.get()) return;
    Engine::Log::Debug(kLog, "full-screen ad loaded");
    isCachingInter = false;
    requestInterstitialAdDeltaTime = kFirstRetrySeconds;
}

void AdmobManager::OnInterFailedToLoad(IFullScreenAd* ad, const std::string& message) {
    if (ad != interstitial.get()) return;
    Engine::Log::Debug(kLog, "full-screen ad failed to load: ", message);
    StartRoutine(InterRetry(requestInterstitialAdDeltaTime));
}

void AdmobManager::OnInterClosed(IFullScreenAd* ad) {
    if (ad != interstitial.get()) return;
    Engine::Log::Debug(kLog, "full-screen ad closed");
    // The result is scheduled only when a caller is waiting for one; the next ad is requested in
    // either case.
    if (ShowInterstitialRewardFun) StartRoutine(DeliverInterstitialResult());
    isCachingInter = true;
    RequestInterstitial(InterType::HIGH);
}

// The same waits and limit as RewardRetry, kept in separate fields, so failures of one format do
// not lengthen the waits of the other.
Engine::Routine AdmobManager::InterRetry(float wait) {
    co_await Engine::WaitForSecondsRealtime(wait);
    requestInterstitialAdDeltaTime += kRetryGrowthSeconds;
    if (requestInterstitialAdDeltaTime > kGiveUpAboveSeconds) {
        Engine::Log::Debug(kLog, "full-screen ad: giving up after repeated failures");
        isCachingInter = false;
        requestInterstitialAdDeltaTime = kFirstRetrySeconds;
        co_return;
    }
    if (isCachingInter) RequestInterstitial(NextInterType(curInterType));
}

Engine::Routine AdmobManager::DeliverInterstitialResult() {
    co_await Engine::WaitForSecondsRealtime(kResultDelaySeconds);
    if (!ShowInterstitialRewardFun) co_return;
    // Moved out first for the same reason as in DeliverVideoResult: the callback may store a new
    // one.
    auto fun = std::move(ShowInterstitialRewardFun);
    ShowInterstitialRewardFun = nullptr;
    // Shown as a reward, a full-screen ad pays however long it was watched.
    fun(true);
}
