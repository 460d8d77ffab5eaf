#include "Art/SkinPictures.h"

#include <algorithm>
#include <cmath>

#include "Art/IconPainter.h"
#include "Art/RunArtwork.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

using Engine::Color;
using Engine::Vector2;
using P = IconPainter;

namespace {

constexpr int kCharacterFirst = 1008;
constexpr int kCharacterLast = 1012;
constexpr int kWithGear = 1009;  // the character with earphones, glasses and bag

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The skins take turns through the three track colours, so a list of them reads as a row of
// different balls.
int ColourOf(int skinId) {
    return (skinId - SkinPictures::kFirstSkin) % 3;
}

// Bilinear read of a wrapping texture at (u, v) in 0..1, v = 0 on the first row.
Color Sample(const Engine::Texture& t, float u, float v) {
    const float x = u * t.width() - 0.5f, y = v * t.height() - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) {
        px = ((px % t.width()) + t.width()) % t.width();
        py = std::clamp(py, 0, t.height() - 1);
        return t.GetPixel(px, py);
    };
    return Mix(Mix(at(x0, y0), at(x0 + 1, y0), fx), Mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

// A ball lit from the upper left, wearing the skin's surface as the run wraps it, with a soft
// shadow under it.
std::shared_ptr<Engine::Sprite> Ball(int skinId) {
    const int skin = skinId - SkinPictures::kFirstSkin;
    const std::shared_ptr<Engine::Texture> surface = RunArtwork::BallTexture(skin, ColourOf(skinId), 0);
    constexpr int n = SkinPictures::kPixels;
    constexpr float scale = n / SkinPictures::kGrid;  // pixels per grid unit
    const Vector2 centre{48 * scale, 46 * scale};     // design rows run down
    const float radius = 34 * scale;
    const float tilt = 0.35f;  // the ball leans toward the viewer, showing its upper half
    const float ct = std::cos(tilt), st = std::sin(tilt);
    const float lx = -0.45f, ly = 0.6f, lz = 0.66f;  // light, towards the viewer and up-left

    auto tex = std::make_shared<Engine::Texture>(n, n);
    for (int row = 0; row < n; ++row)
        for (int x = 0; x < n; ++x) {
            const float px = x + 0.5f, py = row + 0.5f;
            Color out{0, 0, 0, 0};
            // The shadow: a flat soft ellipse where the ball stands.
            const float sx = (px - centre.x) / (radius * 0.9f),
                        sy = (py - (centre.y + radius * 1.02f)) / (radius * 0.2f);
            const float sd = sx * sx + sy * sy;
            if (sd < 1) out = Color{0.02f, 0.0f, 0.08f, 0.35f * (1 - sd)};

            const float dx = (px - centre.x) / radius, dy = (centre.y - py) / radius;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float cover = std::clamp((1.0f - d) * radius + 0.5f, 0.0f, 1.0f);
            if (cover > 0) {
                const float nz = std::sqrt(std::max(0.0f, 1 - std::min(1.0f, dx * dx + dy * dy)));
                // Into the ball's own frame: turned back by the lean, about the x axis.
                const float by = dy * ct + nz * st, bz = -dy * st + nz * ct;
                const float lat = std::asin(std::clamp(by, -1.0f, 1.0f));
                const float lon = std::atan2(dx, bz);
                const float u = lon / (2 * Engine::Mathf::PI) + 0.5f;
                const float v = lat / Engine::Mathf::PI + 0.5f;
                Color c = Sample(*surface, u, v);
                const float diffuse = std::max(0.0f, dx * lx + dy * ly + nz * lz);
                c = Scale(c, 0.45f + 0.7f * diffuse);
                // A sharp highlight, and a faint rim of light round the edge.
                const float rz = 2 * diffuse * nz - lz;
                const float shine = std::pow(std::max(0.0f, rz), 28.0f) * 0.55f;
                c = Mix(c, Color::white(), std::clamp(shine, 0.0f, 1.0f));
                c = Mix(c, Color{0.75f, 0.8f, 1.0f, 1}, 0.25f * std::pow(1 - nz, 3.0f));
                c.r = std::min(c.r, 1.0f);
                c.g = std::min(c.g, 1.0f);
                c.b = std::min(c.b, 1.0f);
                c.a = 1;
                // Over the shadow, by coverage.
                out = Color{out.r + (c.r - out.r) * cover, out.g + (c.g - out.g) * cover,
                            out.b + (c.b - out.b) * cover, out.a + (1 - out.a) * cover};
            }
            tex->SetPixel(x, n - 1 - row, out);
        }
    const std::string name = "skin_" + std::to_string(skinId);
    tex->name = name;
    tex->linearFilter = true;
    tex->Apply();
    auto sprite = Engine::Sprite::Create(tex, name);
    sprite->pixelsPerUnit = 100.0f * scale;
    return sprite;
}

// The character standing, in the skin's colours: the clothes take the skin's colour, the rest
// stays as the figure is drawn.
std::shared_ptr<Engine::Sprite> Character(int skinId) {
    const Color base = RunArtwork::TileColor(ColourOf(skinId), 0);
    const Color clothes = Mix(base, Color::white(), 0.1f * static_cast<float>(skinId - kCharacterFirst));
    const Color clothesDeep = Scale(clothes, 0.7f);
    const Color skinTone = Color::FromBytes(255, 214, 180);
    const Color hair = Color::FromBytes(70, 44, 36);
    const Color trousers = Color::FromBytes(48, 52, 92);
    const Color gear = Color::FromBytes(36, 36, 48);
    const bool withGear = skinId == kWithGear;

    P p(SkinPictures::kGrid, SkinPictures::kPixels);
    p.Fill(P::Box({48, 90}, {22, 3.5f}, 3.5f), Color{0.02f, 0.0f, 0.08f, 0.3f});
    if (withGear) p.Fill(P::Box({63, 55}, {8, 12}, 4), Color::FromBytes(230, 120, 40));  // the bag
    // Legs and shoes.
    p.Fill(P::Segment({42, 68}, {41, 84}, 8), trousers);
    p.Fill(P::Segment({54, 68}, {55, 84}, 8), trousers);
    p.Fill(P::Box({40, 87}, {6, 3}, 3), gear);
    p.Fill(P::Box({56, 87}, {6, 3}, 3), gear);
    // Arms behind the body, then the body.
    p.Fill(P::Segment({34, 48}, {29, 64}, 7), clothesDeep);
    p.Fill(P::Segment({62, 48}, {67, 64}, 7), clothesDeep);
    p.Fill(P::Circle({29, 65}, 4), skinTone);
    p.Fill(P::Circle({67, 65}, 4), skinTone);
    p.FillGradient(P::Box({48, 56}, {15, 15}, 7), clothes, clothesDeep, 41, 71);
    if (withGear) p.Fill(P::Segment({37, 44}, {59, 66}, 3), Color::FromBytes(180, 90, 30));  // strap
    // Head, hair, face.
    p.Fill(P::Circle({48, 28}, 15), skinTone);
    p.Fill(P::Intersect(P::Circle({48, 26}, 16), P::Box({48, 16}, {18, 9})), hair);
    p.Fill(P::Circle({42.5f, 30}, 1.8f), Color::FromBytes(40, 28, 30));
    p.Fill(P::Circle({53.5f, 30}, 1.8f), Color::FromBytes(40, 28, 30));
    p.Fill(P::Arc({48, 33}, 4, 30, 150, 1.6f), Color::FromBytes(150, 70, 70));
    if (withGear) {
        // Glasses over the eyes, earphones over the head.
        p.Fill(P::Outline(P::Circle({42.5f, 30}, 4.2f), 1.8f), gear);
        p.Fill(P::Outline(P::Circle({53.5f, 30}, 4.2f), 1.8f), gear);
        p.Fill(P::Segment({46.5f, 29.5f}, {49.5f, 29.5f}, 1.6f), gear);
        p.Fill(P::Arc({48, 27}, 17, 190, 350, 3.5f), gear);
        p.Fill(P::Box({31.5f, 29}, {3.5f, 6}, 3), Color::FromBytes(240, 70, 110));
        p.Fill(P::Box({64.5f, 29}, {3.5f, 6}, 3), Color::FromBytes(240, 70, 110));
    }
    return p.ToSprite("skin_" + std::to_string(skinId));
}

}  // namespace

std::string SkinPictures::Path(int skinId) {
    return "Pictures/Skins/skin_" + std::to_string(skinId);
}

bool SkinPictures::IsCharacter(int skinId) {
    return skinId >= kCharacterFirst && skinId <= kCharacterLast;
}

std::shared_ptr<Engine::Sprite> SkinPictures::Draw(int skinId) {
    if (skinId < kFirstSkin || skinId > kLastSkin) return nullptr;
    return IsCharacter(skinId) ? Character(skinId) : Ball(skinId);
}

std::vector<std::pair<std::string, SkinPictures::Maker>> SkinPictures::All() {
    std::vector<std::pair<std::string, Maker>> list;
    for (int id = kFirstSkin; id <= kLastSkin; ++id) list.emplace_back(Path(id), [id] { return Draw(id); });
    return list;
}
