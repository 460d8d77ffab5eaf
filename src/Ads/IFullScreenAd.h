#pragma once
#include <cstdint>
#include <string>

#include "Ads/AdEvent.h"
#include "Ads/AdRequest.h"

// One full-screen ad of an ad SDK, for one ad unit: a rewarded video or a full-screen
// (interstitial) ad. It is loaded once and shown once; a new ad takes a new object.
//
// The SDK raises the events on threads of its own, in the order a showing runs:
// loaded (or failed to load); then opening, impression, paid, user earned reward (rewarded
// videos, once watched to the end) and closed (or failed to show).
class IFullScreenAd {
public:
    enum class Format { Rewarded, Interstitial };
    struct Reward {
        std::string type;
        double amount = 0;
    };
    struct AdValue {
        int64_t valueMicros = 0;
        std::string currencyCode;
    };

    virtual ~IFullScreenAd() = default;

    virtual Format format() const = 0;
    virtual const std::string& adUnitId() const = 0;
    // Starts loading; the answer is OnAdLoaded or OnAdFailedToLoad. Main thread.
    virtual void LoadAd(const AdRequest& request) = 0;
    // Loaded and not yet shown. Any thread.
    virtual bool IsLoaded() const = 0;
    // Shows a loaded ad full screen: OnAdOpening ... OnAdClosed, or OnAdFailedToShow. Main thread.
    virtual void Show() = 0;
    // Releases the ad: it raises no further events. Main thread.
    virtual void Destroy() = 0;

    AdEvent<> OnAdLoaded;
    AdEvent<std::string> OnAdFailedToLoad;  // the SDK's message
    AdEvent<> OnAdOpening;
    AdEvent<std::string> OnAdFailedToShow;
    AdEvent<Reward> OnUserEarnedReward;  // rewarded videos only
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdDidRecordImpression;
    AdEvent<AdValue> OnAdPaid;
};
