#pragma once
#include <string>

// The second video network's identifiers: the game id and one placement per format. They are
// configuration (config.json: "videoAdGameId", "videoAdRewardedPlacement",
// "videoAdInterstitialPlacement"); these are the defaults.
struct VideoAdID {
    static inline std::string GameId = "5500001";
    static inline std::string RewardedPlacement = "Rewarded_Android";
    static inline std::string InterstitialPlacement = "Interstitial_Android";
};
