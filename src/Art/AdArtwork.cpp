#include "Art/AdArtwork.h"

#include <cmath>

#include "Art/IconPainter.h"
#include "Art/PanelArt.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

using Engine::Color;
using Engine::Vector2;
using P = IconPainter;
using Shape = IconPainter::Shape;

namespace {

constexpr float kHue = 255;  // the app's hue, as its promotional video uses it
constexpr float G = 64;

Color RingGold() {
    return AdArtwork::Hsv(kHue + 180, 0.5f, 1.0f, 0.92f);
}

// The planet with its tilted ring and the hopping ball, around `c` at scale `s` (the emblem's
// box). The ring's far half passes behind the planet.
void Emblem(IconPainter& p, Vector2 c, float s) {
    const Shape ring = P::Box(c, {s * 0.41f, s * 0.045f}, s * 0.045f, -18);
    const Shape planet = P::Circle(c, s * 0.26f);
    p.Fill(P::Subtract(ring, P::Box({c.x, c.y + s * 0.2f}, {s * 0.5f, s * 0.2f})), RingGold());
    p.FillGradient(planet, AdArtwork::Hsv(kHue + 55, 0.45f, 1.0f), AdArtwork::Hsv(kHue + 25, 0.7f, 0.9f),
                   c.y - s * 0.26f, c.y + s * 0.26f);
    p.Fill(P::Circle({c.x - s * 0.07f, c.y - s * 0.08f}, s * 0.09f),
           AdArtwork::Hsv(kHue + 60, 0.3f, 1.0f, 0.65f));
    p.Fill(P::Intersect(ring, P::Box({c.x, c.y + s * 0.2f}, {s * 0.5f, s * 0.2f})), RingGold());
    p.Fill(P::Circle({c.x + s * 0.40f, c.y - s * 0.22f}, s * 0.075f), Color::white());
}

// Small stars at fixed places (grid units), twinkles of two sizes.
void Stars(IconPainter& p, const std::vector<Vector2>& at, float r, float alpha) {
    std::vector<Shape> dots;
    for (auto v : at) dots.push_back(P::Circle(v, r));
    p.Fill(P::Union(dots), Color{1, 1, 1, alpha});
}

std::shared_ptr<Engine::Sprite> AppIcon() {
    IconPainter p(G, 256);
    const Shape tile = P::Box({32, 32}, {30, 30}, 13.2f);
    p.FillGradient(tile, AdArtwork::Hsv(kHue + 20, 0.65f, 0.95f), AdArtwork::Hsv(kHue - 20, 0.85f, 0.55f), 2,
                   62);
    // A soft highlight over the top half.
    p.Fill(P::Box({32, 17}, {26, 12}, 10), Color{1, 1, 1, 0.08f});
    Stars(p, {{12, 14}, {50, 46}, {16, 50}}, 1.2f, 0.7f);
    Emblem(p, {32, 33}, 48);
    return p.ToSprite("orbithop_icon");
}

// The end card's picture: a round-cornered window on the app's sky, three planets and the ball
// on its hop between two of them.
std::shared_ptr<Engine::Sprite> EndArt() {
    IconPainter p(G, 512);
    const Shape frame = P::Box({32, 32}, {32, 32}, 7);
    p.FillGradient(frame, AdArtwork::SkyTop(), AdArtwork::SkyBottom(), 0, 64);
    // Nebulae.
    p.Fill(P::Intersect(frame, P::Circle({14, 18}, 20)), AdArtwork::Hsv(kHue + 40, 0.6f, 1.0f, 0.07f));
    p.Fill(P::Intersect(frame, P::Circle({52, 46}, 24)), AdArtwork::Hsv(kHue + 90, 0.6f, 1.0f, 0.06f));
    Stars(p, {{6, 6}, {22, 9}, {41, 5}, {58, 12}, {9, 30}, {29, 24}, {55, 28}, {4, 50}, {37, 44}, {60, 58}},
          0.5f, 0.85f);
    Stars(p, {{15, 14}, {48, 20}, {26, 56}, {50, 52}}, 0.8f, 0.6f);
    // Planets: a small far one, the one the ball leaves, the one it flies to.
    p.Fill(P::Circle({51, 15}, 4.5f), AdArtwork::Hsv(kHue + 120, 0.45f, 0.95f, 0.9f));
    auto planet = [&](Vector2 c, float r, float hue) {
        p.Fill(P::Circle(c, r + 2.2f), AdArtwork::Hsv(hue, 0.6f, 1.0f, 0.14f));
        p.FillGradient(P::Circle(c, r), AdArtwork::Hsv(hue + 15, 0.45f, 1.0f),
                       AdArtwork::Hsv(hue - 10, 0.7f, 0.85f), c.y - r, c.y + r);
        p.Fill(P::Circle({c.x - r * 0.3f, c.y - r * 0.3f}, r * 0.35f), Color{1, 1, 1, 0.22f});
    };
    planet({16, 46}, 9, kHue + 40);
    planet({47, 40}, 7, kHue + 175);
    // The hop: dots along the arc from the first planet's top to the second's.
    std::vector<Shape> trail;
    for (int i = 1; i < 9; ++i) {
        const float t = i / 10.0f;
        const float x = 16 + (47 - 16) * t;
        const float y = 37 + (33 - 37) * t - std::sin(t * 3.14159f) * 16;
        trail.push_back(P::Circle({x, y}, 0.55f + 0.06f * i));
    }
    p.Fill(P::Union(trail), Color{1, 1, 1, 0.55f});
    const Vector2 ball{40.5f, 24.5f};
    p.Fill(P::Circle(ball, 3.8f), AdArtwork::Hsv(kHue + 180, 0.3f, 1.0f, 0.25f));
    p.Fill(P::Circle(ball, 2.2f), Color::white());
    // A ring of light where the ball took off.
    p.Fill(P::Outline(P::Circle({16, 46}, 11.5f), 0.5f), Color{1, 1, 1, 0.35f});
    return p.ToSprite("orbithop_end");
}

// The banner's strip: the same sky, four times as wide as high, planets at the right end. Drawn
// as the top quarter of a square design and cut out of it.
std::shared_ptr<Engine::Sprite> BannerArt() {
    constexpr int kPixels = 640;
    constexpr float kHeight = G / AdArtwork::kBannerAspect;
    IconPainter p(G, kPixels);
    const Shape strip = P::Box({32, kHeight / 2}, {32, kHeight / 2}, 4);
    p.FillGradient(strip, AdArtwork::Hsv(kHue + 10, 0.7f, 0.55f), AdArtwork::Hsv(kHue - 25, 0.85f, 0.32f), 0,
                   kHeight);
    p.Fill(P::Intersect(strip, P::Circle({56, 4}, 14)), AdArtwork::Hsv(kHue + 40, 0.6f, 1.0f, 0.10f));
    Stars(p, {{30, 3}, {36, 12}, {43, 5}, {49, 13}, {55, 3}, {25, 13}, {39, 8}, {61, 12}}, 0.35f, 0.8f);
    // A far planet rising over the top edge, between the title and the button.
    p.Fill(P::Intersect(strip, P::Circle({46, -1}, 5)), AdArtwork::Hsv(kHue + 40, 0.45f, 1.0f, 0.6f));
    p.Fill(P::Circle({51.5f, 12.5f}, 1.1f), AdArtwork::Hsv(kHue + 40, 0.5f, 1.0f, 0.8f));
    auto sprite = p.ToSprite("orbithop_banner");
    // Texture rows run bottom-up: the design's top quarter is the texture's top quarter.
    const float h = std::round(kPixels / AdArtwork::kBannerAspect);
    sprite->y = kPixels - h;
    sprite->height = h;
    return sprite;
}

// The style's rounded pill, in a near-black violet at half strength instead of white.
std::shared_ptr<Engine::Sprite> CountdownBadge() {
    auto shape = PanelArt::RoundedRect(AdArtwork::kCountdownBadgeRadius);
    const auto& from = *shape->texture;
    auto tex = std::make_shared<Engine::Texture>(from.width(), from.height());
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x)
            tex->SetPixel(x, y, {0.02f, 0.0f, 0.08f, from.GetPixel(x, y).a * 0.55f});
    tex->Apply();
    tex->name = "countdown_badge";
    auto sprite = Engine::Sprite::Create(tex, tex->name);
    sprite->pixelsPerUnit = shape->pixelsPerUnit;
    sprite->border = shape->border;
    return sprite;
}

}  // namespace

Color AdArtwork::Hsv(float hueDegrees, float s, float v, float a) {
    float h = std::fmod(hueDegrees, 360.0f);
    if (h < 0) h += 360.0f;
    const float c = v * s;
    const float x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1));
    const float m = v - c;
    float r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    return {r + m, g + m, b + m, a};
}

Color AdArtwork::SkyTop() {
    return Hsv(kHue + 20, 0.75f, 0.22f);
}

Color AdArtwork::SkyBottom() {
    return Hsv(kHue - 35, 0.8f, 0.46f);
}

std::vector<std::pair<std::string, AdArtwork::Maker>> AdArtwork::All() {
    return {{kAppIcon, &AppIcon},
            {kEndArt, &EndArt},
            {kBannerArt, &BannerArt},
            {kCountdownBadge, &CountdownBadge}};
}
