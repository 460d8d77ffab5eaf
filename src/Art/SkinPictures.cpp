#include "Art/SkinPictures.h"

#include <algorithm>
#include <cmath>

#include "Art/IconPainter.h"
#include "Art/RunArtwork.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

using Engine::Color;
using Engine::Vector2;
using P = IconPainter;

namespace {

constexpr int kPixels = 256;  // two pixels per unit of the 128-unit picture
// The skins that turn the ball into the kid.
constexpr int kFirstCharacter = 1008;
constexpr int kLastCharacter = 1012;

bool IsCharacter(int skinId) {
    return skinId >= kFirstCharacter && skinId <= kLastCharacter;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The ball in the run's first colour, its surface wrapped round a lit sphere: the same texture
// the run puts on it, so the picture is the ball the player will see.
std::shared_ptr<Engine::Sprite> Ball(int skinId) {
    auto surface = RunArtwork::BallTexture(skinId - SkinPictures::kFirstSkin, 0, 0);
    auto tex = std::make_shared<Engine::Texture>(kPixels, kPixels);
    const float centre = kPixels * 0.5f;
    const float radius = kPixels * 0.42f;
    // Light from the upper left and in front.
    const float lx = -0.45f, ly = 0.55f, lz = 0.70f;
    for (int y = 0; y < kPixels; ++y) {
        for (int x = 0; x < kPixels; ++x) {
            const float dx = (x + 0.5f - centre) / radius;
            const float dy = (y + 0.5f - centre) / radius;  // texture rows run bottom-up: +y is up
            const float d = std::sqrt(dx * dx + dy * dy);
            // A soft contact shadow under the ball, squashed.
            const float sx = (x + 0.5f - centre) / (radius * 0.9f);
            const float sy = (y + 0.5f - (centre - radius * 0.98f)) / (radius * 0.16f);
            const float shadowAlpha = 0.35f * Clamp01(1.0f - (sx * sx + sy * sy));
            const float coverage = Clamp01((1.0f - d) * radius + 0.5f);
            if (coverage <= 0.0f) {
                tex->SetPixel(x, y, Color{0.02f, 0.0f, 0.08f, shadowAlpha});
                continue;
            }
            const float nx = std::clamp(dx, -1.0f, 1.0f), ny = std::clamp(dy, -1.0f, 1.0f);
            const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            // Latitude and longitude of the point, turned a little so a pattern's front shows.
            const float v = Clamp01(std::asin(ny) / Engine::Mathf::PI + 0.5f);
            float u = std::atan2(nx, nz) / (2.0f * Engine::Mathf::PI) + 0.5f + 0.12f;
            u -= std::floor(u);
            const int tx = std::min(surface->width() - 1, static_cast<int>(u * surface->width()));
            const int ty = std::min(surface->height() - 1, static_cast<int>(v * surface->height()));
            Color c = surface->GetPixel(tx, ty);
            const float lambert = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            const float shade = 0.42f + 0.68f * lambert;
            c = Color{c.r * shade, c.g * shade, c.b * shade, 1.0f};
            // The highlight, and a darker rim that rounds the edge.
            const float hx = nx - lx * 0.55f, hy = ny - ly * 0.55f;
            const float spec = std::exp(-(hx * hx + hy * hy) * 18.0f);
            c = Color::Lerp(c, Color::white(), 0.75f * spec);
            c = Color::Lerp(c, Color{0.05f, 0.03f, 0.12f, 1.0f}, 0.35f * Clamp01((d - 0.82f) / 0.18f));
            c = Color{std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), 1.0f};
            // Over the shadow, by coverage, in straight alpha.
            const float a = coverage + shadowAlpha * (1.0f - coverage);
            const float k = a > 0 ? coverage / a : 0.0f;
            tex->SetPixel(x, y, Color{c.r * k + 0.02f * (1 - k), c.g * k, c.b * k + 0.08f * (1 - k), a});
        }
    }
    tex->Apply();
    const std::string name = "skin_" + std::to_string(skinId);
    tex->name = name;
    auto sprite = Engine::Sprite::Create(tex, name);
    sprite->pixelsPerUnit = 100.0f * kPixels / SkinPictures::kSize;
    return sprite;
}

// One character skin's colours.
struct Outfit {
    Color shirt, shirtDeep, hair, phones;
    bool glasses;
};

Outfit OutfitOf(int skinId) {
    switch (skinId) {
        case 1008:
            return {Color::FromBytes(255, 84, 150), Color::FromBytes(190, 36, 104),
                    Color::FromBytes(70, 44, 30), Color::FromBytes(40, 212, 255), false};
        case 1009:
            return {Color::FromBytes(40, 196, 255), Color::FromBytes(14, 120, 190),
                    Color::FromBytes(30, 24, 40), Color::FromBytes(255, 190, 40), true};
        case 1010:
            return {Color::FromBytes(255, 196, 48), Color::FromBytes(214, 132, 20),
                    Color::FromBytes(150, 70, 30), Color::FromBytes(104, 86, 214), false};
        case 1011:
            return {Color::FromBytes(56, 210, 130), Color::FromBytes(22, 134, 84),
                    Color::FromBytes(240, 200, 90), Color::FromBytes(255, 84, 150), true};
        default:
            return {Color::FromBytes(124, 100, 236), Color::FromBytes(70, 50, 160),
                    Color::FromBytes(20, 16, 30), Color::FromBytes(46, 204, 120), false};
    }
}

// The kid's head and shoulders: shirt, face, hair, big earphones, glasses on some.
std::shared_ptr<Engine::Sprite> Character(int skinId) {
    const Outfit o = OutfitOf(skinId);
    const Color skin = Color::FromBytes(255, 214, 176);
    const Color skinShade = Color::FromBytes(232, 172, 136);
    const Color ink = Color::FromBytes(40, 24, 48);
    P p(SkinPictures::kSize, kPixels);
    const Vector2 head{64, 56};
    const float r = 27;
    // Shoulders in the shirt, a collar, the neck.
    p.FillGradient(P::Box({64, 112}, {40, 26}, 22), o.shirt, o.shirtDeep, 88, 128);
    p.Fill(P::Box({64, 88}, {9, 8}, 4), skinShade);
    p.Fill(P::Intersect(P::Circle({64, 86}, 14), P::Box({64, 96}, {16, 8})), o.shirtDeep);
    // Face and ears.
    p.Fill(P::Circle({head.x - r + 1, head.y + 4}, 6), skinShade);
    p.Fill(P::Circle({head.x + r - 1, head.y + 4}, 6), skinShade);
    p.Fill(P::Circle(head, r), skin);
    // Hair: a cap over the top of the head with a fringe swept to one side.
    const P::Shape cap = P::Intersect(P::Circle({head.x, head.y - 3}, r + 3), P::Box({64, 30}, {40, 20}));
    const P::Shape fringe =
        P::Polygon({{38, 46}, {58, 36}, {82, 42}, {92, 50}, {86, 36}, {64, 24}, {40, 32}});
    p.Fill(P::Union(cap, fringe), o.hair);
    // Eyes, cheeks and a smile.
    p.Fill(P::Circle({54, 62}, 3.6f), ink);
    p.Fill(P::Circle({74, 62}, 3.6f), ink);
    p.Fill(P::Circle({48, 71}, 4.5f), Color::FromBytes(255, 150, 160, 140));
    p.Fill(P::Circle({80, 71}, 4.5f), Color::FromBytes(255, 150, 160, 140));
    p.Fill(P::Arc({64, 68}, 8, 30, 150, 3.2f), ink);
    if (o.glasses) {
        p.Fill(P::Outline(P::Circle({54, 62}, 8), 3), ink);
        p.Fill(P::Outline(P::Circle({74, 62}, 8), 3), ink);
        p.Fill(P::Segment({62, 62}, {66, 62}, 3), ink);
    }
    // Earphones: the band over the hair and a cup on each ear.
    p.Fill(P::Arc({head.x, head.y + 2}, r + 6, 190, 350, 6), ink);
    p.Fill(P::Box({head.x - r - 3, head.y + 4}, {6, 11}, 5), o.phones);
    p.Fill(P::Box({head.x + r + 3, head.y + 4}, {6, 11}, 5), o.phones);
    return p.ToSprite("skin_" + std::to_string(skinId));
}

}  // namespace

std::string SkinPictures::Path(int skinId) {
    return "Pictures/Skins/skin_" + std::to_string(skinId);
}

std::shared_ptr<Engine::Sprite> SkinPictures::Draw(int skinId) {
    if (skinId < kFirstSkin || skinId >= kFirstSkin + kSkinCount) return nullptr;
    return IsCharacter(skinId) ? Character(skinId) : Ball(skinId);
}

std::vector<std::pair<std::string, SkinPictures::Maker>> SkinPictures::All() {
    std::vector<std::pair<std::string, Maker>> list;
    for (int id = kFirstSkin; id < kFirstSkin + kSkinCount; ++id)
        list.emplace_back(Path(id), [id] { return Draw(id); });
    return list;
}
