/*
 * Draws white shapes into textures by turning each pixel's distance from an outline into alpha,
 * and hands them out as sprites. The four rounded variants go through Cached, which calls
 * MakeSliced the first time a kind, radius and extra value are asked for; Ring and
 * VerticalGradient keep caches of their own. The caches are static and hold shared pointers, so a
 * sprite lives until the program ends and callers with equal arguments get the same object.
 */
#include "Art/PanelArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

namespace {

// Texture pixels per canvas unit.
constexpr int kDensity = 2;

// Distance from a point to a rounded rectangle of half-size (hx, hy) with corner radius r,
// negative inside.
float RoundedDistance(float px, float py, float hx, float hy, float r) {
    // Folds the point into one quadrant and measures from the centre of the corner arc. With hx =
    // hy = 10 and r = 4, the corner point (10, 10) gives q = (4, 4) and 5.66 - 4 = 1.66 outside,
    // while the centre gives -6 - 4 = -10.
    float qx = std::abs(px) - (hx - r), qy = std::abs(py) - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

enum class Kind { Fill, Soft, Outline, Corners };

std::shared_ptr<Engine::Sprite> MakeSliced(Kind kind, int radius, int extra) {
    radius = std::max(radius, 1);
    extra = std::max(extra, 0);
    const int blur = kind == Kind::Soft ? extra : 0;
    const int corner = (radius + blur) * kDensity;
    // With radius 12 and blur 8 a corner is 40 pixels and the texture 84; the four pixels left in
    // the middle are the part that stretches.
    const int size = corner * 2 + 2 * kDensity;  // a stretchable strip in the middle
    auto tex = std::make_shared<Engine::Texture>(size, size);
    // Pulls the outline in by the blur, which leaves room for the fade inside the texture. Without
    // blur the outline lies on the texture's edge.
    const float h = size / 2.0f - blur * kDensity;
    const float r = static_cast<float>(radius * kDensity);
    const float b = static_cast<float>(blur * kDensity);
    const float w = static_cast<float>(std::max(extra, 1) * kDensity);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Adding 0.5 measures at the pixel's centre, which keeps the shape symmetric.
            const float d = RoundedDistance(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f, h, h, r);
            float a;
            if (kind == Kind::Soft) {
                // Alpha is 1 at half the blur inside the outline, 0.5 on it and 0 at half the blur
                // outside. The larger-of-1 divisor covers a blur of zero.
                float t = std::clamp(1.0f - (d + b * 0.5f) / std::max(b, 1.0f), 0.0f, 1.0f);
                a = t * t * (3 - 2 * t);
            } else if (kind == Kind::Outline) {
                // The stroke lies wholly inside the outline, from d = -w to 0, so the texture's
                // edge does not cut it off.
                a = std::clamp(0.5f - (std::abs(d + w * 0.5f) - w * 0.5f), 0.0f, 1.0f);
            } else if (kind == Kind::Corners) {
                // The exact complement of the filled shape: the two alphas add up to 1 at every
                // pixel.
                a = std::clamp(0.5f + d, 0.0f, 1.0f);
            } else {
                a = std::clamp(0.5f - d, 0.0f, 1.0f);  // one pixel of anti-aliasing
            }
            tex->SetPixel(x, y, {1, 1, 1, a});
        }
    }
    tex->Apply();
    tex->name =
        kind == Kind::Soft ? "PanelSoftRect" : (kind == Kind::Outline ? "PanelOutline" : "PanelRoundedRect");
    auto sprite = Engine::Sprite::Create(tex, tex->name);
    sprite->pixelsPerUnit = 100.0f * kDensity;
    // The border takes in the blur as well as the radius, so neither is stretched.
    const float border = static_cast<float>(corner);
    sprite->border = {border, border, border, border};
    return sprite;
}

using Key = std::tuple<int, int, int>;

std::shared_ptr<Engine::Sprite> Cached(Kind kind, int radius, int extra) {
    static std::map<Key, std::shared_ptr<Engine::Sprite>> cache;
    // Looking up a new key inserts an empty pointer, which the next line fills through the
    // reference.
    auto& slot = cache[{static_cast<int>(kind), radius, extra}];
    if (!slot) slot = MakeSliced(kind, radius, extra);
    return slot;
}

}  // namespace

std::shared_ptr<Engine::Sprite> PanelArt::RoundedRect(int radius) {
    return Cached(Kind::Fill, radius, 0);
}

std::shared_ptr<Engine::Sprite> PanelArt::SoftRect(int radius, int blur) {
    return Cached(Kind::Soft, radius, blur);
}

std::shared_ptr<Engine::Sprite> PanelArt::RoundedOutline(int radius, int width) {
    // Raising the width to 1 before the lookup lets widths of 0 and 1 share one entry.
    return Cached(Kind::Outline, radius, std::max(width, 1));
}

std::shared_ptr<Engine::Sprite> PanelArt::RoundedCorners(int radius) {
    return Cached(Kind::Corners, radius, 0);
}

std::shared_ptr<Engine::Sprite> PanelArt::Ring(int radius, int width) {
    static std::map<std::pair<int, int>, std::shared_ptr<Engine::Sprite>> cache;
    radius = std::max(radius, 1);
    // Clamping comes before the lookup, so out-of-range requests share an entry. A width equal to
    // the radius makes the inner radius 0, a full disc.
    width = std::clamp(width, 1, radius);
    auto& slot = cache[{radius, width}];
    if (slot) return slot;
    const int size = radius * 2 * kDensity;
    auto tex = std::make_shared<Engine::Texture>(size, size);
    const float outer = static_cast<float>(radius * kDensity), inner = outer - width * kDensity;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            const float l = std::sqrt(dx * dx + dy * dy);
            // Negative only between the two circles. For radius 10 and width 3 they lie at 20 and
            // 14 pixels, so l = 17 gives -3, fully opaque.
            const float d = std::max(l - outer, inner - l);
            tex->SetPixel(x, y, {1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f)});
        }
    tex->Apply();
    tex->name = "PanelRing";
    slot = Engine::Sprite::Create(tex, tex->name);
    slot->pixelsPerUnit = 100.0f * kDensity;
    return slot;
}

std::shared_ptr<Engine::Sprite> PanelArt::VerticalGradient(Engine::Color top, Engine::Color bottom) {
    static std::map<std::string, std::shared_ptr<Engine::Sprite>> cache;
    char key[160];
    // Colours are compared as text to four decimals, so ones that print alike share a sprite.
    std::snprintf(key, sizeof key, "%.4f,%.4f,%.4f,%.4f/%.4f,%.4f,%.4f,%.4f", top.r, top.g, top.b, top.a,
                  bottom.r, bottom.g, bottom.b, bottom.a);
    auto& slot = cache[key];
    if (slot) return slot;
    constexpr int kRows = 256;
    auto tex = std::make_shared<Engine::Texture>(2, kRows);
    // Row 0 is the bottom. Dividing by 255 rather than 256 makes the last row exactly `top`.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < 2; ++x)
            tex->SetPixel(x, y, Engine::Color::Lerp(bottom, top, y / float(kRows - 1)));
    tex->Apply();
    tex->name = "PanelGradient";
    slot = Engine::Sprite::Create(tex, tex->name);
    return slot;
}
