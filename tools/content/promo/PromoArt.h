#pragma once
#include <string>

#include "promo/PromoApps.h"
#include "promo/PromoCanvas.h"

namespace Engine {
class Font;
}

namespace ContentTools {

// The promotion pictures of an app, drawn in code: the store-style icon, its animated GIF (the
// emblem moving on the same tile) and the wide banner that list rows lay their texts over.
class PromoArt {
public:
    static constexpr int kIconSize = 192;
    static constexpr int kGifSize = 128;
    static constexpr int kGifFrames = 10;
    static constexpr int kGifDelayCentiseconds = 10;
    static constexpr int kBannerWidth = 600;
    static constexpr int kBannerHeight = 200;

    static std::string IconPng(const PromoApp& app, Engine::Font& font);
    // Empty, with the reason in `error`, when the GIF cannot be written.
    static std::string Gif(const PromoApp& app, Engine::Font& font, std::string* error);
    static std::string BannerPng(const PromoApp& app, Engine::Font& font);

    // The app's tile (rounded square, emblem) on a canvas, `phase` 0..1 through its movement.
    static void DrawTile(PromoCanvas& c, const PromoApp& app, Engine::Font& font, float cx, float cy,
                         float size, float phase);
    // The emblem alone, filling a box of `size` around (cx, cy).
    static void DrawEmblem(PromoCanvas& c, const PromoApp& app, Engine::Font& font, float cx, float cy,
                           float size, float phase);
};

}  // namespace ContentTools
