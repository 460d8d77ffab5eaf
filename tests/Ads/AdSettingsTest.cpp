/*
 * Feeds text values to the ad settings by key and checks that good ones reach the right network's
 * fields, while bad ones are refused with a matching reason and change nothing. A second test
 * checks the list of keys for duplicates and for the expected names. The settings are shared by
 * the whole process, so the first test copies them and puts them back.
 */
#include <gtest/gtest.h>

#include <set>

#include "Ads/AdSettings.h"
#include "Ads/AdmobID.h"
#include "Ads/Simulated/SimulatedAdSettings.h"
#include "Ads/VideoAdID.h"

namespace {

TEST(AdSettingsTest, ValuesApplyToTheirNetworkAndBadOnesKeepTheDefault) {
    // Copies, not references, or the restore at the end would write back the changed values. Only
    // EXPECT checks are used here, since a failing ASSERT would return before that restore.
    const auto savedAdmob = SimulatedAdSettings::Admob();
    const auto savedVideo = SimulatedAdSettings::VideoAd();
    const auto savedUnit = AdmobID::RewardedUnitId;
    const auto savedGame = VideoAdID::GameId;
    const auto savedPackage = AdSettings::inHouseAdPackage;
    std::string error;

    EXPECT_TRUE(AdSettings::Apply("adLoadSeconds", "0.5", error));
    EXPECT_TRUE(AdSettings::Apply("videoAdFillRate", "0.25", error));
    EXPECT_TRUE(AdSettings::Apply("adVideoSeconds", "30", error));
    EXPECT_TRUE(AdSettings::Apply("admobRewardedUnitId", "ca-app-pub-1/2", error));
    EXPECT_TRUE(AdSettings::Apply("videoAdGameId", "777", error));
    EXPECT_TRUE(AdSettings::Apply("inHouseAdPackage", "com.brindle.tilegarden", error));
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::Admob().loadSeconds, 0.5);
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::VideoAd().fillRate, 0.25);
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::Admob().rewardedSeconds, 30);
    // Setting adLoadSeconds to 0.5 must not leak into the other network, which has a key of its
    // own.
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::VideoAd().loadSeconds, savedVideo.loadSeconds);
    EXPECT_EQ(AdmobID::RewardedUnitId, "ca-app-pub-1/2");
    EXPECT_EQ(VideoAdID::GameId, "777");
    EXPECT_EQ(AdSettings::inHouseAdPackage, "com.brindle.tilegarden");

    // Covers both sides of a range, plain words, trailing text as in 2.5s, and 1e400, which is too
    // large for a double and is reported as not a number.
    struct Bad {
        const char* key;
        const char* value;
        const char* why;
    } bad[] = {
        {"adFillRate", "1.5", "outside"},
        {"adFillRate", "-0.1", "outside"},
        {"adLoadSeconds", "soon", "not a number"},
        {"adLoadSeconds", "1e400", "not a number"},
        {"adVideoSeconds", "0", "outside"},
        {"videoAdInterstitialSeconds", "2.5s", "not a number"},
        {"admobApplicationId", "", "empty"},
        {"inHouseAdPackage", "../../etc", "not a package id"},
        {"inHouseAdPackage", "com.x?y=1", "not a package id"},
        {"adsEverywhere", "1", "unknown"},
    };
    for (const auto& b : bad) {
        // Cleared each round so that the previous message cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(AdSettings::Apply(b.key, b.value, error)) << b.key << " = " << b.value;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::Admob().fillRate, savedAdmob.fillRate);
    EXPECT_EQ(AdSettings::inHouseAdPackage, "com.brindle.tilegarden");

    SimulatedAdSettings::Admob() = savedAdmob;
    SimulatedAdSettings::VideoAd() = savedVideo;
    AdmobID::RewardedUnitId = savedUnit;
    VideoAdID::GameId = savedGame;
    AdSettings::inHouseAdPackage = savedPackage;
}

TEST(AdSettingsTest, EveryKeyIsListedOnce) {
    std::set<std::string> keys;
    // insert reports false in `second` for a key already present, so the duplicate is named in the
    // failure.
    for (const auto& s : AdSettings::All()) EXPECT_TRUE(keys.insert(s.key).second) << s.key;
    // Checks presence only; a newly added key passes without being listed here.
    for (const char* k :
         {"admobApplicationId", "admobRewardedUnitId", "admobInterstitialUnitId", "videoAdGameId",
          "videoAdRewardedPlacement", "videoAdInterstitialPlacement", "adLoadSeconds", "adFillRate",
          "adVideoSeconds", "adInterstitialSeconds", "videoAdLoadSeconds", "videoAdFillRate",
          "videoAdVideoSeconds", "videoAdInterstitialSeconds", "inHouseAdPackage"})
        EXPECT_TRUE(keys.count(k)) << k;
}

}  // namespace
