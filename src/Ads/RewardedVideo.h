#pragma once
#include <functional>
#include <string>

#include "Ads/AdType.h"

namespace Engine {
class Component;
}

// How a screen asks for a rewarded video. The sources answer on whatever thread they like, and
// some failures answer not at all; this brings the answer to the main thread, once:
//
//   RewardedVideo::Request("video_revive", "", this, [this](bool ok, AdType) {
//       if (ok) Revive();
//   });
//
// On success it first counts one watched video for the tasks (TaskManager, VIDEO). The callback
// is dropped when `owner` has been destroyed by the time the answer arrives (the video still
// counts); a null owner keeps no watch. Without an ad controller the answer is (false, OurAd).
class RewardedVideo {
public:
    using Result = std::function<void(bool success, AdType source)>;

    // `placement` names the offer ("video_get_coin_main", "openBox", ...); `detail` is "" or a
    // number written in decimal (the chest type, a skin id).
    static void Request(const std::string& placement, const std::string& detail, Engine::Component* owner,
                        Result onResult);
    // A detail given as a number.
    static std::string Detail(int number) { return std::to_string(number); }
};
