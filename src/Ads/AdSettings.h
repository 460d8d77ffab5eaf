#pragma once
#include <functional>
#include <string>
#include <vector>

// The ad layer's configuration values (config.json), each with the function that applies it:
//
//   admobApplicationId, admobRewardedUnitId, admobInterstitialUnitId   the first network's ids
//   videoAdGameId, videoAdRewardedPlacement, videoAdInterstitialPlacement   the second's
//   adLoadSeconds, adFillRate, adVideoSeconds, adInterstitialSeconds   the first simulated network
//   videoAdLoadSeconds, videoAdFillRate, videoAdVideoSeconds, videoAdInterstitialSeconds   the second
//   inHouseAdPackage   the store package id of the app the in-house ad promotes
//
// Values are strings; numbers are decimal ("2.5"). A value out of range or not a number is
// refused with the reason and the default stays.
class AdSettings {
public:
    struct Setting {
        std::string key;
        // Applies a value; false (and why in `error`) when it is refused.
        std::function<bool(const std::string& value, std::string& error)> apply;
    };
    static const std::vector<Setting>& All();
    // Applies one setting by key; false for an unknown key or a refused value.
    static bool Apply(const std::string& key, const std::string& value, std::string& error);

    // Limits of the numeric settings.
    static constexpr double kMaxLoadSeconds = 120;
    static constexpr double kMinVideoSeconds = 1;
    static constexpr double kMaxVideoSeconds = 120;

    // The app the in-house ad promotes (its store page).
    static inline std::string inHouseAdPackage = "com.brindle.orbithop";
};
