#include "Art/ColorMarks.h"

#include <algorithm>
#include <cmath>

#include "Art/RunArtwork.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

using Engine::Color;

namespace {

float Frac(float v) {
    return v - std::floor(v);
}

// 1 well inside [0, width) of a unit period, 0 well outside, soft over `soft` at both edges.
float Band(float s, float width, float soft) {
    const float h = std::max(soft, 1e-4f) * 0.5f;
    const float rise = Engine::Mathf::Clamp01((s + h) / (2 * h));
    const float fall = Engine::Mathf::Clamp01((width + h - s) / (2 * h));
    // Wrap-around: the band's start also softens from the end of the previous period.
    const float wrap = Engine::Mathf::Clamp01((s - (1.0f - h)) / (2 * h));
    return std::max(std::min(rise, fall), wrap);
}

// Dots: one round dot per cell, every other row shifted by half a cell.
float Dots(float x, float y, float soft) {
    const float row = std::floor(y);
    const float fx = Frac(x + 0.5f * std::fmod(std::fabs(row), 2.0f)) - 0.5f;
    const float fy = Frac(y) - 0.5f;
    const float d = std::sqrt(fx * fx + fy * fy);
    constexpr float kRadius = 0.3f;
    return Engine::Mathf::Clamp01((kRadius - d) / std::max(soft, 1e-4f) + 0.5f);
}

// Stripes: diagonal bands, 45 degrees across the track.
float Stripes(float x, float y, float soft) {
    return Band(Frac((x + y) * 0.7071f), 0.42f, soft * 0.7071f);
}

// Chevrons: rows of V shapes pointing along the track, two across a cell.
float Chevrons(float x, float y, float soft) {
    const float across = std::fabs(Frac(x) - 0.5f);  // 0 at a chevron's point, 0.5 at its arms' ends
    return Band(Frac(y - across), 0.38f, soft);
}

}  // namespace

ColorMarks::Pattern ColorMarks::PatternOf(int color) {
    switch (std::clamp(color, 0, 2)) {
        case 0:
            return Pattern::Dots;
        case 1:
            return Pattern::Stripes;
        default:
            return Pattern::Chevrons;
    }
}

float ColorMarks::Ink(int color, float x, float y, float soft) {
    switch (PatternOf(color)) {
        case Pattern::Dots:
            return Dots(x, y, soft);
        case Pattern::Stripes:
            return Stripes(x, y, soft);
        case Pattern::Chevrons:
            return Chevrons(x, y, soft);
    }
    return 0.0f;
}

Color ColorMarks::InkColor(Color base) {
    return {base.r * 0.18f, base.g * 0.18f, base.b * 0.22f + 0.02f, 1.0f};
}

Color ColorMarks::Print(Color surface, int color, float x, float y, float soft) {
    const float ink = Ink(color, x, y, soft) * kInkStrength;
    Color c = Color::Lerp(surface, InkColor(surface), ink);
    c.a = surface.a;
    return c;
}

namespace {

// A rounded square of the colour with its pattern: 64 canvas units drawn at 128 pixels.
std::shared_ptr<Engine::Sprite> Swatch(int color) {
    constexpr int kPixels = 128;
    constexpr float kCells = 4.0f;  // pattern cells across the swatch
    constexpr float kRadius = 0.22f;
    const Color base = RunArtwork::TileColor(color, 0);
    auto tex = std::make_shared<Engine::Texture>(kPixels, kPixels);
    for (int y = 0; y < kPixels; ++y)
        for (int x = 0; x < kPixels; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kPixels,
                        v = (static_cast<float>(y) + 0.5f) / kPixels;
            // Distance outside the rounded square, in pixels.
            const float qx = std::fabs(u - 0.5f) - (0.5f - kRadius),
                        qy = std::fabs(v - 0.5f) - (0.5f - kRadius);
            const float outside = (std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                                   std::min(std::max(qx, qy), 0.0f) - kRadius) *
                                  kPixels;
            Color c = ColorMarks::Print(base, color, u * kCells, v * kCells, kCells / kPixels * 1.5f);
            c.a = Engine::Mathf::Clamp01(0.5f - outside);
            tex->SetPixel(x, y, c);
        }
    tex->linearFilter = true;
    const char* names[3] = {"mark_blue", "mark_red", "mark_yellow"};
    tex->name = names[std::clamp(color, 0, 2)];
    tex->Apply();
    auto sprite = Engine::Sprite::Create(tex, tex->name);
    sprite->pixelsPerUnit = 200.0f;  // two pixels per canvas unit
    return sprite;
}

}  // namespace

std::vector<std::pair<std::string, ColorMarks::Maker>> ColorMarks::Swatches() {
    return {
        {kSwatchBlue, [] { return Swatch(0); }},
        {kSwatchRed, [] { return Swatch(1); }},
        {kSwatchYellow, [] { return Swatch(2); }},
    };
}
