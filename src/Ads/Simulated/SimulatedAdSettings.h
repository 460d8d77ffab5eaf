#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How one simulated ad network behaves: how long a load takes, how often it fills, how long its
// ads run. Each of the game's two networks has its own (config.json, see AdSettings).
struct SimulatedAdSettings {
    std::string name;                   // shown on the overlay and in the log
    double loadSeconds = 2.0;           // from a load request to its answer
    double fillRate = 0.9;              // share of loads that get an ad, 0..1
    double rewardedSeconds = 15.0;      // a rewarded video's length
    double interstitialSeconds = 5.0;   // a full-screen ad's, until it can be closed
    uint32_t seed = 1;                  // the fill draws: the same seed, the same fills
    std::vector<std::string> adapters;  // mediation adapters reported at start-up

    // The two networks' settings, as the configuration leaves them.
    static SimulatedAdSettings& Admob();
    static SimulatedAdSettings& VideoAd();
};
