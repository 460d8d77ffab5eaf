#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Ads/IAdsPanel.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/Ref.h"

// The in-house ad: our own promotional video, the last resort when no network has a rewarded
// video. It paces itself per calendar day: after a day's first completed video the next one is
// refused within the following minute, and after three completed videos every request is
// refused until the date changes. A refusal answers false at once and shows the toast.
//
// Time stamps are the local time as the number yyyyMMddHHmm; dividing by 10000 gives the day.
class OurAdsManager : public Engine::Component {
public:
    static constexpr const char* kRefusalTip = "The AD is loading!";
    static constexpr float kRefusalTipSeconds = 1.5f;
    static constexpr const char* kNoneWatched = "0";

    // The manager: the one placed with its panel, or a new "OurAdsManager" object without one.
    static OurAdsManager* Instance();

    Engine::Ref<IAdsPanel> adsPanel;                      // the player (set by its template)
    int dailyWatchCount = 0;                              // videos watched to the end today
    std::string lastDailyWatchOurAdsTime = kNoneWatched;  // stamp of the last video started

    // Plays a rewarded in-house ad, or refuses (pacing: false and the toast; no panel: the toast).
    void ShowRewardedAd(std::function<void(bool)> callback);
    // One more video watched to the end today (stored).
    void UpdateDailyWatchOurAdsCount();
    // The player is open.
    bool IsAdShowing() const;

    // yyyyMMddHHmm of a local time.
    static int64_t TimeStamp(const Engine::DateTime& t);

    void Awake() override;
    void OnDestroy() override;

private:
    void SetDailyWatchCount(int count);
    static inline Engine::Ref<OurAdsManager> instance_;
};
