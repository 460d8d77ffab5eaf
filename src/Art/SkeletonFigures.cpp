/*
 * Paints four animated figures from plain shapes instead of loaded art. Each factory makes a
 * SkeletonData and registers named clips on it, each with a length in seconds and a lambda that
 * paints the pose for a time t. The lambda turns t into a few pose numbers and hands them to a
 * Draw helper, which places the shapes. Nothing is kept between frames, so a pose depends on t
 * alone. Shapes are painted back to front, so the order of calls inside a helper matters.
 */
#include "Art/SkeletonFigures.h"

#include <algorithm>
#include <cmath>

#include "Engine/Math/Color.h"
#include "Engine/Math/Mathf.h"
#include "Engine/UI/SkeletonData.h"
#include "Engine/UI/VectorPainter.h"

using namespace Engine;

namespace {
constexpr float kTau = 2.0f * Mathf::PI;
const Color kBlue = Color::FromBytes(58, 160, 254);
const Color kRed = Color::FromBytes(254, 72, 96);
const Color kYellow = Color::FromBytes(254, 215, 0);
const Color kGold = Color::FromBytes(255, 196, 40);
const Color kWood = Color::FromBytes(150, 84, 40);
const Color kWoodDark = Color::FromBytes(104, 56, 26);
const Color kWhite = Color::white();

// Darker or lighter, same opacity.
Color Shade(Color c, float k) {
    // Only the top is capped, so a lightened colour can shift in hue: kBlue at 1.2 has its blue
    // held at 1 while red and green still grow.
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// Rises from 0 to 1 but overshoots on the way, peaking near 1.1 at t = 0.58, so callers must cope
// with values above 1.
float OutBack(float t) {
    t = Mathf::Clamp01(t) - 1.0f;
    const float s = 1.70158f;
    return t * t * ((s + 1) * t + s) + 1.0f;
}
float OutQuad(float t) {
    t = Mathf::Clamp01(t);
    return 1 - (1 - t) * (1 - t);
}

// Three tiles in the game's colours with the ball above the middle one.
void DrawTitleScene(VectorPainter& p, float drop, float ballY, float squash, float glow) {
    const Color tiles[3] = {kBlue, kRed, kYellow};
    for (int i = 0; i < 3; ++i) {
        const float x = (i - 1) * 0.3f;
        // Each tile trails the one to its right by 0.15. At drop 0.6 the offsets are 0.6, 0.45 and
        // 0.3, so the right tile settles first and the left one last, when drop reaches 0.
        const float y = -0.28f + std::max(0.0f, drop - i * 0.15f);
        p.Box({x, y}, {0.26f, 0.08f}, 0, tiles[i]);
        p.Box({x, y - 0.05f}, {0.26f, 0.02f}, 0, Shade(tiles[i], 0.7f));
    }
    // The ring grows as it fades and is fully transparent at glow 1, so a finished splash leaves
    // nothing behind.
    if (glow > 0) p.Ring({0, ballY}, 0.1f, 0.1f + 0.08f * glow, Color(1, 1, 1, 0.5f * (1 - glow)));
    // The ball flattens a little as it lands.
    const float r = 0.08f;
    p.Circle({0, ballY - r * squash}, r, kWhite, 28);
    // The circle has sunk by r * squash; this wider slab at its foot gives the flattened look. At
    // squash 0.2 it is 0.192 wide and 0.016 high.
    if (squash > 0) p.Box({0, ballY - r}, {2 * r * (1 + squash), r * squash}, 0, kWhite);
    p.Circle({-0.025f, ballY + 0.025f}, 0.025f, Shade(kBlue, 1.2f), 12);
}

void DrawChest(VectorPainter& p, float bob, float lidDegrees, float light) {
    const float y = bob;
    if (light > 0) {
        // Rays fanning out of the open chest.
        for (int i = 0; i < 7; ++i) {
            // Angles are measured from straight up, hence sin for x and cos for y. The seven rays
            // span -0.66 to 0.66 radians, with gaps between them.
            const float a = (i - 3) * 0.22f;
            p.Triangle({0, y + 0.05f}, {std::sin(a - 0.06f) * 0.6f, y + 0.05f + std::cos(a - 0.06f) * 0.6f},
                       {std::sin(a + 0.06f) * 0.6f, y + 0.05f + std::cos(a + 0.06f) * 0.6f},
                       Color(1, 0.95f, 0.6f, 0.45f * light));
        }
        p.Circle({0, y + 0.08f}, 0.18f * light, Color(1, 0.9f, 0.5f, 0.6f * light));
    }
    p.Box({0, y - 0.14f}, {0.7f, 0.38f}, 0, kWood);
    p.Box({0, y - 0.14f}, {0.7f, 0.06f}, 0, kGold);
    p.Box({-0.3f, y - 0.14f}, {0.06f, 0.38f}, 0, kWoodDark);
    p.Box({0.3f, y - 0.14f}, {0.06f, 0.38f}, 0, kWoodDark);
    // The lid turns about its back edge.
    const float a = lidDegrees * Mathf::Deg2Rad;
    const Vector2 hinge{-0.36f, y + 0.05f};
    // Maps lid coordinates, with the hinge as origin, to the figure. At 90 degrees the far corner
    // (0.72, 0) lands at 0.72 straight above the hinge.
    auto lid = [&](float lx, float ly) {
        return Vector2{hinge.x + lx * std::cos(a) - ly * std::sin(a),
                       hinge.y + lx * std::sin(a) + ly * std::cos(a)};
    };
    p.Polygon({lid(0, 0), lid(0, 0.16f), lid(0.72f, 0.16f), lid(0.72f, 0)}, Shade(kWood, 1.15f));
    // The clasp goes through the same mapping, so it swings with the lid.
    p.Polygon({lid(0.33f, -0.02f), lid(0.33f, 0.08f), lid(0.39f, 0.08f), lid(0.39f, -0.02f)}, kGold);
}

void DrawBadge(VectorPainter& p, float scale, float spin, float burst) {
    if (burst > 0 && burst < 1) {
        for (int i = 0; i < 8; ++i) {
            const float a = i * kTau / 8;
            // Sparks fly from 0.25 out to 0.47 while shrinking to nothing. They are painted before
            // the disc, which hides them until they pass its rim.
            const float r = 0.25f + 0.22f * burst;
            p.Star({std::cos(a) * r, std::sin(a) * r}, 0.05f * (1 - burst), 0.02f * (1 - burst), 4, 0,
                   kYellow);
        }
    }
    if (scale <= 0) return;
    for (int i = 0; i < 12; ++i) {
        // Spin turns only these rays; the disc, star and ribbons stay upright.
        const float a = spin + i * kTau / 12;
        p.Triangle({0, 0}, {std::cos(a - 0.08f) * 0.48f * scale, std::sin(a - 0.08f) * 0.48f * scale},
                   {std::cos(a + 0.08f) * 0.48f * scale, std::sin(a + 0.08f) * 0.48f * scale},
                   Color(1, 0.9f, 0.4f, 0.35f));
    }
    p.Circle({0, 0}, 0.34f * scale, kGold, 32);
    p.Circle({0, 0}, 0.29f * scale, kRed, 32);
    p.Star({0, 0.01f * scale}, 0.2f * scale, 0.085f * scale, 5, 0, kWhite);
    // Ribbon tails.
    p.Polygon(
        {{-0.2f * scale, -0.24f * scale}, {-0.3f * scale, -0.46f * scale}, {-0.08f * scale, -0.3f * scale}},
        Shade(kRed, 0.85f));
    p.Polygon(
        {{0.08f * scale, -0.3f * scale}, {0.3f * scale, -0.46f * scale}, {0.2f * scale, -0.24f * scale}},
        Shade(kRed, 0.85f));
}

void DrawNote(VectorPainter& p, Vector2 at, float size, Color c) {
    p.Circle(at, size * 0.32f, c, 16);
    // The stem's right edge, 0.27 + 0.05, meets the head's radius of 0.32, so the two stay flush
    // at every size.
    p.Box({at.x + size * 0.27f, at.y + size * 0.5f}, {size * 0.1f, size}, 0, c);
    p.Box({at.x + size * 0.45f, at.y + size * 0.9f}, {size * 0.4f, size * 0.14f}, -25, c);
}
}  // namespace

std::shared_ptr<SkeletonData> SkeletonFigures::Title() {
    auto s = std::make_shared<SkeletonData>("title");
    // The ball hops on the middle tile, forever.
    s->AddAnimation("animation", 1.0f, [](VectorPainter& p, float t) {
        const float phase = Mathf::Repeat(t, 1.0f);
        // A parabola: 0 at both ends of the cycle and 1 at phase 0.5, so the ball moves between
        // -0.15 and 0.2.
        const float h = 4 * phase * (1 - phase);
        const float squash = phase < 0.08f || phase > 0.92f ? 0.18f : 0.0f;
        DrawTitleScene(p, 0, -0.15f + 0.35f * h, squash, 0);
    });
    // The tiles drop into place and the ball lands with a splash of light.
    s->AddAnimation("animation2", 1.5f, [](VectorPainter& p, float t) {
        const float drop = 0.6f * (1 - OutQuad(t / 0.8f));
        const float fall = Mathf::Clamp01((t - 0.6f) / 0.5f);
        // Squaring makes the fall speed up. The ball drops from 0.55 at 0.6 s to -0.15 at 1.1 s,
        // the lowest point of the hop in the other clip.
        const float ballY = 0.55f - 0.7f * fall * fall;
        const float landed = Mathf::Clamp01((t - 1.1f) / 0.4f);
        DrawTitleScene(p, drop, std::max(ballY, -0.15f), landed > 0 && landed < 0.3f ? 0.2f : 0.0f, landed);
    });
    return s;
}

std::shared_ptr<SkeletonData> SkeletonFigures::Chest() {
    auto s = std::make_shared<SkeletonData>("chest");
    s->AddAnimation("idle", 1.2f, [](VectorPainter& p, float t) {
        DrawChest(p, 0.02f * std::sin(kTau * t / 1.2f), 0, 0);
        // Two twinkles fit in one 1.2 s clip, so the loop closes smoothly; the second star uses 1
        // - tw and shines as the first fades.
        const float tw = 0.5f + 0.5f * std::sin(kTau * t / 0.6f);
        p.Star({0.3f, 0.22f}, 0.05f * tw, 0.02f * tw, 4, 0, kWhite);
        p.Star({-0.28f, 0.3f}, 0.04f * (1 - tw), 0.015f * (1 - tw), 4, 0, kWhite);
    });
    s->AddAnimation("open", 0.8f, [](VectorPainter& p, float t) {
        const float k = Mathf::Clamp01(t / 0.8f);
        // Ten cycles per unit of k gives three whole shakes by k = 0.3, so the offset is back at
        // zero as the lid starts to move.
        const float shake = k < 0.3f ? 0.02f * std::sin(kTau * k * 10) : 0.0f;
        // The lid swings past 105 degrees to about 115 and settles by k = 0.8, while the light
        // keeps growing until k = 1.
        DrawChest(p, shake, 105.0f * OutBack(Mathf::Clamp01((k - 0.3f) / 0.5f)),
                  Mathf::Clamp01((k - 0.4f) / 0.6f));
    });
    return s;
}

std::shared_ptr<SkeletonData> SkeletonFigures::NewBest() {
    auto s = std::make_shared<SkeletonData>("newbest");
    s->AddAnimation("animation", 0.6f, [](VectorPainter& p, float t) {
        const float k = Mathf::Clamp01(t / 0.6f);
        // Sparks start at k = 0.3, when the badge is already at about 0.9 of full size.
        DrawBadge(p, OutBack(k), 0, Mathf::Clamp01((k - 0.3f) / 0.7f));
    });
    s->AddAnimation("animation2", 1.5f, [](VectorPainter& p, float t) {
        DrawBadge(p, 1.0f + 0.04f * std::sin(kTau * t / 1.5f), kTau * t / 12.0f, 0);
    });
    return s;
}

std::shared_ptr<SkeletonData> SkeletonFigures::MusicNote() {
    auto s = std::make_shared<SkeletonData>("musicnote");
    s->AddAnimation("animation", 0.8f, [](VectorPainter& p, float t) {
        const float a = std::sin(kTau * t / 0.8f);
        DrawNote(p, {-0.2f, -0.2f + 0.06f * a}, 0.4f, kWhite);
        DrawNote(p, {0.15f, -0.1f - 0.06f * a}, 0.3f, kYellow);
    });
    return s;
}

std::vector<std::shared_ptr<SkeletonData>> SkeletonFigures::All() {
    return {Title(), Chest(), NewBest(), MusicNote()};
}
