#pragma once
#include <string>

// The first ad network's identifiers: the application id and one ad unit per format. They are
// configuration (config.json: "admobApplicationId", "admobRewardedUnitId",
// "admobInterstitialUnitId"); these are the defaults.
struct AdmobID {
    static inline std::string ApplicationId = "ca-app-pub-0000000000000000~0000000000";
    static inline std::string RewardedUnitId = "ca-app-pub-0000000000000000/1000000001";
    static inline std::string InterstitialUnitId = "ca-app-pub-0000000000000000/1000000002";
};
