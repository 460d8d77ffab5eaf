/*
 * Draws each app's promotion pictures from shapes, with no image files involved. DrawEmblem paints
 * the app's symbol, DrawTile puts it on a coloured rounded square, and the icon, GIF and banner
 * functions place that tile on a canvas of their own. Colours are offsets from the app's hue, and
 * positions are fractions of the drawn size, so one drawing serves every picture. A phase from 0
 * to 1 is the only input that moves anything, which keeps the output repeatable.
 */
#include "promo/PromoArt.h"

#include <cmath>
#include <vector>

#include "Engine/UI/Font.h"
#include "Engine/Video/GifWriter.h"

namespace ContentTools {

namespace {
constexpr float kTau = 6.2831853f;
const Paint kWhite{1, 1, 1, 1};
const Paint kInk{0.08f, 0.07f, 0.12f, 1};
}  // namespace

// Later shapes cover earlier ones, so the order of calls within a case is part of the picture. y
// grows downwards: a negative offset from `cy` is higher up.
void PromoArt::DrawEmblem(PromoCanvas& c, const PromoApp& app, Engine::Font& font, float cx, float cy,
                          float s, float phase) {
    const float h = app.hue;
    const float wave = std::sin(phase * kTau);
    switch (app.emblem) {
        case Emblem::Planet: {
            c.Circle(cx, cy, s * 0.26f, Paint::Hsv(h + 40, 0.55f, 1.0f));
            c.Circle(cx - s * 0.07f, cy - s * 0.08f, s * 0.09f, Paint::Hsv(h + 60, 0.35f, 1.0f, 0.7f));
            // The negative angle lifts the right end of the bar.
            c.RoundedRect(cx, cy, s * 0.82f, s * 0.08f, s * 0.04f, Paint::Hsv(h + 180, 0.5f, 1.0f, 0.9f),
                          -18);
            // One full turn per cycle on a flattened path, 0.40 wide and 0.22 high. At phase 0.25
            // the dot is 0.22 of the size below the centre.
            const float a = phase * kTau;
            c.Circle(cx + std::cos(a) * s * 0.40f, cy + std::sin(a) * s * 0.22f, s * 0.07f, kWhite);
            break;
        }
        case Emblem::Leaf: {
            // Five petals stand 72 degrees apart, so turning by 72 over a cycle puts each one
            // where its neighbour was, and phase 1 looks like phase 0.
            const float turn = phase * 72.0f;
            for (int i = 0; i < 5; ++i) {
                const float a = (turn + i * 72.0f) * kTau / 360.0f;
                c.Circle(cx + std::cos(a) * s * 0.17f, cy + std::sin(a) * s * 0.17f, s * 0.13f,
                         Paint::Hsv(h + 200, 0.45f, 1.0f));
            }
            c.Circle(cx, cy, s * 0.11f, Paint::Hsv(50, 0.8f, 1.0f));
            c.RoundedRect(cx, cy + s * 0.36f, s * 0.5f, s * 0.1f, s * 0.04f, Paint::Hsv(h, 0.7f, 0.55f));
            break;
        }
        case Emblem::Boat: {
            // Hull and sail share this offset so they move as one. At its lowest the hull's bottom
            // is at 0.24 + 0.04 = 0.28, which is just where the tops of the circles are (0.38 -
            // 0.1).
            const float bob = wave * s * 0.04f;
            c.Polygon({cx - s * 0.34f, cy + s * 0.08f + bob, cx + s * 0.34f, cy + s * 0.08f + bob,
                       cx + s * 0.22f, cy + s * 0.24f + bob, cx - s * 0.22f, cy + s * 0.24f + bob},
                      kWhite);
            c.Polygon({cx - s * 0.02f, cy - s * 0.34f + bob, cx + s * 0.24f, cy + s * 0.04f + bob,
                       cx - s * 0.02f, cy + s * 0.04f + bob},
                      Paint::Hsv(h + 160, 0.6f, 1.0f));
            for (int i = 0; i < 5; ++i)
                c.Circle(cx - s * 0.4f + i * s * 0.2f + phase * s * 0.2f, cy + s * 0.38f, s * 0.1f,
                         Paint::Hsv(h, 0.5f, 1.0f, 0.8f));
            break;
        }
        case Emblem::Cupcake: {
            // The absolute value gives two hops per cycle, highest at phases 0.25 and 0.75, and
            // the minus sign makes them go up. Every part adds the same offset.
            const float hop = -std::abs(wave) * s * 0.06f;
            c.Polygon({cx - s * 0.26f, cy + s * 0.02f + hop, cx + s * 0.26f, cy + s * 0.02f + hop,
                       cx + s * 0.18f, cy + s * 0.34f + hop, cx - s * 0.18f, cy + s * 0.34f + hop},
                      Paint::Hsv(h + 180, 0.55f, 0.95f));
            for (int i = -1; i <= 1; ++i)
                c.Circle(cx + i * s * 0.16f, cy - s * 0.02f + hop, s * 0.14f, kWhite);
            c.Circle(cx, cy - s * 0.16f + hop, s * 0.13f, kWhite);
            c.Circle(cx + s * 0.02f, cy - s * 0.32f + hop, s * 0.07f, Paint::Hsv(355, 0.85f, 0.9f));
            break;
        }
        case Emblem::Road: {
            c.Circle(cx, cy - s * 0.12f, s * 0.22f, Paint::Hsv(40, 0.7f, 1.0f));
            c.Polygon({cx - s * 0.06f, cy - s * 0.02f, cx + s * 0.06f, cy - s * 0.02f, cx + s * 0.42f,
                       cy + s * 0.42f, cx - s * 0.42f, cy + s * 0.42f},
                      kInk);
            for (int i = 0; i < 3; ++i) {
                // The three stripes are a third of a cycle apart, and a stripe that reaches 1
                // starts again at the top.
                const float t = std::fmod(i / 3.0f + phase, 1.0f);
                // Squaring t widens the gaps towards the viewer: at phase 0 the stripes lie 0.02,
                // 0.062 and 0.189 of the size below the centre. Their width and height grow with t
                // for the same effect.
                const float y = cy + s * (0.02f + 0.38f * t * t);
                c.RoundedRect(cx, y, s * (0.015f + 0.04f * t), s * (0.03f + 0.08f * t), s * 0.01f,
                              Paint::Hsv(h + 180, 0.6f, 1.0f));
            }
            break;
        }
        case Emblem::Lantern: {
            // The halo's opacity swings between 0.35 and 0.60. It is drawn first so that the
            // lantern's body covers its middle.
            const float glow = 0.35f + 0.25f * (0.5f + 0.5f * wave);
            c.Circle(cx, cy + s * 0.04f, s * 0.4f, Paint::Hsv(45, 0.6f, 1.0f, glow));
            c.RoundedRect(cx, cy + s * 0.04f, s * 0.42f, s * 0.52f, s * 0.16f, Paint::Hsv(h, 0.75f, 1.0f));
            c.RoundedRect(cx, cy - s * 0.26f, s * 0.24f, s * 0.08f, s * 0.03f, kInk);
            c.RoundedRect(cx, cy + s * 0.33f, s * 0.24f, s * 0.08f, s * 0.03f, kInk);
            const int px = static_cast<int>(s * 0.36f);
            c.TextCentred(font, "A", cx, cy + s * 0.17f, px, kInk);
            break;
        }
        case Emblem::Tower: {
            // Blocks lean left and right in turn by 0.02. They rise in steps of 0.15 and are 0.13
            // high, which leaves a thin gap between them.
            for (int i = 0; i < 4; ++i)
                c.RoundedRect(cx + (i % 2 ? 1 : -1) * s * 0.02f, cy + s * 0.34f - i * s * 0.15f, s * 0.5f,
                              s * 0.13f, s * 0.03f, Paint::Hsv(h + i * 25.0f, 0.65f, 1.0f));
            c.RoundedRect(cx + wave * s * 0.22f, cy - s * 0.3f, s * 0.5f, s * 0.13f, s * 0.03f, kWhite);
            break;
        }
        case Emblem::Note: {
            const float cols[] = {-0.28f, 0.0f, 0.28f};
            for (int i = 0; i < 3; ++i)
                c.RoundedRect(cx + cols[i] * s, cy + s * 0.3f, s * 0.22f, s * 0.1f, s * 0.03f,
                              Paint::Hsv(h + i * 60.0f, 0.6f, 1.0f));
            // The ball crosses from the left tile to the right one once per cycle, while half a
            // sine wave lifts it. At phase 0.5 it is over the middle tile, 0.20 above the centre;
            // at both ends its lower edge, at 0.26, meets the tile tops at 0.25.
            const float x = cx + cols[0] * s + (cols[2] - cols[0]) * s * phase;
            const float y = cy + s * 0.16f - std::sin(phase * kTau / 2) * s * 0.36f;
            c.Circle(x, y, s * 0.1f, kWhite);
            break;
        }
    }
}

void PromoArt::DrawTile(PromoCanvas& c, const PromoApp& app, Engine::Font& font, float cx, float cy,
                        float size, float phase) {
    c.RoundedRectGradient(cx, cy, size, size, size * 0.22f, Paint::Hsv(app.hue + 20, 0.65f, 0.95f),
                          Paint::Hsv(app.hue - 20, 0.85f, 0.55f));
    // A soft highlight over the top half.
    c.RoundedRect(cx, cy - size * 0.25f, size * 0.86f, size * 0.4f, size * 0.18f, Paint{1, 1, 1, 0.08f});
    // The emblem gets 80% of the tile, which leaves room around shapes that reach the edge of
    // their own box.
    DrawEmblem(c, app, font, cx, cy, size * 0.8f, phase);
}

// The tile is 4 pixels smaller than the canvas, a margin of 2 on each side. The canvas starts
// transparent, so the area outside the rounded corners stays so.
std::string PromoArt::IconPng(const PromoApp& app, Engine::Font& font) {
    PromoCanvas c(kIconSize, kIconSize);
    DrawTile(c, app, font, kIconSize / 2.0f, kIconSize / 2.0f, kIconSize - 4.0f, 0.0f);
    return c.Png();
}

// Ten frames take the phases 0 to 0.9. Phase 1 is left out because for a looping emblem it would
// repeat the first frame. At 10 centiseconds each, a cycle lasts one second.
std::string PromoArt::Gif(const PromoApp& app, Engine::Font& font, std::string* error) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < kGifFrames; ++i) {
        PromoCanvas c(kGifSize, kGifSize);
        DrawTile(c, app, font, kGifSize / 2.0f, kGifSize / 2.0f, kGifSize - 2.0f,
                 static_cast<float>(i) / kGifFrames);
        frames.push_back(c.pixels());
    }
    return Engine::GifWriter::EncodeRgba(kGifSize, kGifSize, frames, kGifDelayCentiseconds, 0, error);
}

std::string PromoArt::BannerPng(const PromoApp& app, Engine::Font& font) {
    PromoCanvas c(kBannerWidth, kBannerHeight);
    c.VerticalGradient(Paint::Hsv(app.hue + 25, 0.6f, 0.55f), Paint::Hsv(app.hue - 15, 0.8f, 0.3f));
    // Loose circles behind everything; the left side stays calm for the texts laid over it.
    for (int i = 0; i < 9; ++i) {
        // The remainders scatter the circles without random numbers, so every run draws the same
        // banner. For i = 3 the centre is at (380, 81) and the radius is 21. No circle reaches
        // further left than x = 250.
        const float x = 260.0f + 40.0f * i, y = 30.0f + std::fmod(i * 67.0f, 150.0f);
        c.Circle(x, y, 10.0f + (i * 13) % 28, Paint::Hsv(app.hue + 30 * i, 0.4f, 1.0f, 0.12f));
    }
    // The tile spans x from 415 to 565, clear of the button, which ends at 398. Phase 0.25 catches
    // the emblem in mid-movement.
    DrawTile(c, app, font, kBannerWidth - 110.0f, kBannerHeight / 2.0f, 150.0f, 0.25f);
    c.RoundedRect(kBannerWidth - 250.0f, kBannerHeight - 36.0f, 96, 36, 18, kWhite);
    c.TextCentred(font, "GET", kBannerWidth - 250.0f, kBannerHeight - 28.0f, 20,
                  Paint::Hsv(app.hue, 0.8f, 0.5f));
    return c.Png();
}

}  // namespace ContentTools
