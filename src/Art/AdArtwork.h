#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Math/Color.h"

namespace Engine {
struct Sprite;
}

// The in-house ad's pictures, drawn in code: the promoted app's icon (Orbit Hop, the tile of the
// promotional video), the end picture's hero art, the sliding banner's strip and the countdown's
// badge. They share the
// video's colours, a violet sky with planets, so the player's end card and banner read as the
// video's own. Loadable as sprites by resource path; GameArt registers them.
class AdArtwork {
public:
    static constexpr const char* kAppIcon = "Pictures/Ads/orbithop_icon";
    static constexpr const char* kEndArt = "Pictures/Ads/orbithop_end";
    static constexpr const char* kBannerArt = "Pictures/Ads/orbithop_banner";
    // The countdown's badge: a dark translucent pill in its own colours (shown with a white Image
    // colour, faded by the Image's alpha), nine-sliced to any width.
    static constexpr const char* kCountdownBadge = "Pictures/Ads/countdown_badge";
    static constexpr int kCountdownBadgeRadius = 30;
    // The banner strip's shape: four times as wide as it is high.
    static constexpr float kBannerAspect = 4.0f;

    // The app's colours (its hue in the promotional video is 255 degrees).
    static Engine::Color Hsv(float hueDegrees, float s, float v, float a = 1);
    static Engine::Color SkyTop();
    static Engine::Color SkyBottom();

    using Maker = std::function<std::shared_ptr<Engine::Sprite>()>;
    static std::vector<std::pair<std::string, Maker>> All();
};
