/*
 * Builds a table that ties each configuration key to a function which validates a string and
 * writes it to its target. Apply looks a key up in that table and passes on the function's
 * verdict. Targets are written only after a value has passed its checks, so a refused value leaves
 * the earlier one in place.
 */
#include "Ads/AdSettings.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "Ads/AdmobID.h"
#include "Ads/Simulated/SimulatedAdSettings.h"
#include "Ads/VideoAdID.h"
#include "BrindleTools/AndroidTool.h"

namespace {

bool ParseNumber(const std::string& text, double lo, double hi, double& out, std::string& error) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text has to be consumed: "2.5" passes, while "2.5s" stops at the s and is refused.
    // An overflowing "1e999" turns into infinity and fails the finite test.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) {
        error = "'" + text + "' is not a number";
        return false;
    }
    // Both limits are themselves allowed: with 0 to 1, "1" is taken and "1.2" is refused.
    if (v < lo || v > hi) {
        error = "'" + text + "' is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    out = v;
    return true;
}

// The pointer is kept inside the returned setting, so the string it points at must live as long as
// the table does.
AdSettings::Setting Text(const char* key, std::string* target) {
    return {key, [target](const std::string& v, std::string& error) {
                if (v.empty()) {
                    error = "must not be empty";
                    return false;
                }
                *target = v;
                return true;
            }};
}

AdSettings::Setting Number(std::string key, double lo, double hi, double* target) {
    return {std::move(key), [lo, hi, target](const std::string& v, std::string& error) {
                return ParseNumber(v, lo, hi, *target, error);
            }};
}

// The prefix completes the key, so "videoAd" gives "videoAdVideoSeconds". The settings come by
// reference because the table keeps pointers to their fields; a temporary copy would leave those
// dangling.
void AddNetwork(std::vector<AdSettings::Setting>& list, const std::string& prefix, SimulatedAdSettings& s) {
    using A = AdSettings;
    list.push_back(Number(prefix + "LoadSeconds", 0, A::kMaxLoadSeconds, &s.loadSeconds));
    list.push_back(Number(prefix + "FillRate", 0, 1, &s.fillRate));
    list.push_back(
        Number(prefix + "VideoSeconds", A::kMinVideoSeconds, A::kMaxVideoSeconds, &s.rewardedSeconds));
    list.push_back(Number(prefix + "InterstitialSeconds", A::kMinVideoSeconds, A::kMaxVideoSeconds,
                          &s.interstitialSeconds));
}

std::vector<AdSettings::Setting> Make() {
    std::vector<AdSettings::Setting> list = {
        Text("admobApplicationId", &AdmobID::ApplicationId),
        Text("admobRewardedUnitId", &AdmobID::RewardedUnitId),
        Text("admobInterstitialUnitId", &AdmobID::InterstitialUnitId),
        Text("videoAdGameId", &VideoAdID::GameId),
        Text("videoAdRewardedPlacement", &VideoAdID::RewardedPlacement),
        Text("videoAdInterstitialPlacement", &VideoAdID::InterstitialPlacement),
    };
    AddNetwork(list, "ad", SimulatedAdSettings::Admob());
    AddNetwork(list, "videoAd", SimulatedAdSettings::VideoAd());
    // The id goes into the store link: only a well-formed package id is taken.
    list.push_back({"inHouseAdPackage", [](const std::string& v, std::string& error) {
                        if (!BrindleTools::AndroidTool::IsValidPackageId(v)) {
                            error = "'" + v + "' is not a package id";
                            return false;
                        }
                        AdSettings::inHouseAdPackage = v;
                        return true;
                    }});
    return list;
}

}  // namespace

const std::vector<AdSettings::Setting>& AdSettings::All() {
    // Built once on the first call and shared afterwards, so callers may hold on to the reference.
    static const std::vector<Setting> all = Make();
    return all;
}

bool AdSettings::Apply(const std::string& key, const std::string& value, std::string& error) {
    // Keys are compared exactly, including case, and the first match decides the result.
    for (const auto& s : All())
        if (s.key == key) return s.apply(value, error);
    error = "unknown ad setting '" + key + "'";
    return false;
}
