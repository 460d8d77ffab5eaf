/*
 * Holds the built-in settings of both networks, each a static made on first use and returned by
 * reference, so changes persist.
 */
#include "Ads/Simulated/SimulatedAdSettings.h"

SimulatedAdSettings& SimulatedAdSettings::Admob() {
    static SimulatedAdSettings s{
        "AdMob (simulated)", 2.0, 0.9, 15.0, 5.0, 17, {"GADMobileAds", "SimulatedMediation"}};
    return s;
}

SimulatedAdSettings& SimulatedAdSettings::VideoAd() {
    static SimulatedAdSettings s{"VideoAd (simulated)", 3.0, 0.8, 20.0, 5.0, 29, {"VideoAdsSDK"}};
    return s;
}
