/*
 * Draws a square picture from a style and a seed and packs it as a PNG. Png takes the raw RGB
 * bytes from Pixels, and stb hands the encoded result to Collect, which gathers it in a string.
 * Pixels first draws the random layout, then goes over the picture row by row, painting gradient,
 * motif, an equaliser for three of the styles, and grain. The layout draws form one sequence per
 * seed, so adding, dropping or reordering one changes those after it and alters existing covers.
 */
#include "build/CoverArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "Songmaking/Synth/Rng.h"

namespace ContentTools {
namespace {

// Channels are meant for 0..1 but may stray slightly once grain is added; Byte clamps them at the
// end.
struct Rgb {
    double r, g, b;
};

// A channel in 0..1 as a byte; through an int, since a double above 127 has no char value.
char Byte(double v) {
    // Adding 0.5 rounds to the nearest level: 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
    return static_cast<char>(
        static_cast<unsigned char>(static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5)));
}

// A straight blend: t = 0 gives a, t = 1 gives b. t itself is not clamped.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Hsv(double h, double s, double v) {
    // The double fmod brings negative hues into range before the division into six sectors: -20
    // becomes 340, then 5.67, so sector 5 with f = 0.67. Callers can therefore add and subtract
    // degrees freely.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
    const int i = static_cast<int>(h);
    const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// Appends rather than assigns, so the result is whole however many pieces the writer delivers. ctx
// must point to a std::string.
void Collect(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}

}  // namespace

std::string CoverArt::Pixels(Style style, uint64_t seed, int size) {
    // The multiplication may overflow; unsigned arithmetic wraps, so the same seed still gives the
    // same picture.
    Rng rng(seed * 0x9E3779B97F4A7C15ULL + 17);
    double hue = 0;
    switch (style) {
        case Style::Chill:
            hue = 170;
            break;
        case Style::SynthPop:
            hue = 300;
            break;
        case Style::House:
            hue = 25;
            break;
        case Style::Trance:
            hue = 225;
            break;
        case Style::DrumAndBass:
            hue = 120;
            break;
        case Style::Funk:
            hue = 45;
            break;
        case Style::HipHop:
            hue = 0;
            break;
        case Style::Chiptune:
            hue = 265;
            break;
        case Style::Garage:
            hue = 195;
            break;
    }
    // The shift varies covers within a style. It can push the hue below zero, which Hsv wraps.
    hue += rng.Uniform(-30, 30);
    const Rgb top = Hsv(hue + 40, 0.75, 0.22), bottom = Hsv(hue - 20, 0.85, 0.85);
    // Adding 180 puts the accent roughly opposite the base hue, so the motif stands out from the
    // sky.
    const Rgb accent = Hsv(hue + 180 + rng.Uniform(-40, 40), 0.55, 1.0);
    const Rgb ink = Hsv(hue + 20, 0.3, 0.08);
    const double S = size;
    const double cx = S * rng.Uniform(0.3, 0.7), cy = S * rng.Uniform(0.3, 0.5);
    const double radius = S * rng.Uniform(0.18, 0.3);
    const double tilt = rng.Uniform(-0.6, 0.6);
    const int count = rng.Range(3, 7);
    // The bar heights and the sprite are drawn for styles that don't use them too, which keeps the
    // sequence of draws the same for each style.
    std::vector<double> heights(16);
    for (auto& h : heights) h = rng.Uniform(0.08, 0.32);
    // The 8-bit sprite: an 8x8 half mirrored into 16x8 columns of blocks.
    std::vector<int> sprite(8 * 16);
    // One draw sets column x and its mirror 7 - x, so x = 1 also fills column 6 and the sprite is
    // symmetrical.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x) sprite[y * 8 + x] = sprite[y * 8 + 7 - x] = rng.Chance(0.45);
    // Widening to size_t before multiplying keeps a large size from overflowing int. A 256 picture
    // takes 196608 bytes.
    std::string px(static_cast<size_t>(size) * size * 3, '\0');
    // Grain has its own generator, so the number of pixels has no effect on the layout draws.
    Rng grain(seed ^ 0x5A5A5A5AULL);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double fx = x / S, fy = y / S;
            // Squaring fy keeps the upper part dark for longer: halfway down, only a quarter of
            // the bottom colour is mixed in.
            Rgb c = Mix(top, bottom, fy * fy);
            // Offsets are in pixels from the motif's centre, with dy growing downwards, so dy < 0
            // means above the centre.
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            switch (style) {
                case Style::Chill: {
                    // A crescent moon over rolling water.
                    const double d2 = std::hypot(dx - radius * 0.45, dy + radius * 0.2);
                    if (d < radius * 0.8 && d2 > radius * 0.7) c = Mix(accent, Rgb{1, 1, 1}, 0.4);
                    for (int k = 0; k < count; ++k) {
                        // Each k starts a wave 0.09 lower, and a pixel below several waves is
                        // tinted by each in turn. From k = 5 the line lies near 1.07, below the
                        // picture, so it colours nothing.
                        const double line =
                            0.62 + 0.09 * k + 0.025 * std::sin(fx * (6 + k) * M_PI + k + tilt * 5);
                        if (fy > line) c = Mix(c, Hsv(hue - 10 * k, 0.6, 0.25 + 0.1 * k), 0.55);
                    }
                    break;
                }
                case Style::SynthPop: {
                    // A striped sun sinking into a grid floor.
                    const double horizon = 0.62;
                    if (fy < horizon && d < radius) {
                        // Only the lower half of the sun is striped. With a radius of 50 the
                        // period is 10 pixels, and the part of each beyond 6 lets the sky through.
                        const bool cut = dy > 0 && std::fmod(dy, radius / 5.0) > radius / 5.0 * 0.6;
                        if (!cut) c = Mix(accent, Rgb{1, 1, 0.8}, 0.3 * (1 - d / radius));
                    }
                    if (fy >= horizon) {
                        const double depth = (fy - horizon) / (1 - horizon);
                        // Dividing by depth makes the upright lines fan out from a vanishing point
                        // at the middle of the horizon. The floor of 0.05 avoids a division by
                        // zero where depth is 0.
                        const double u = (fx - 0.5) / std::max(0.05, depth);
                        // The square root spaces the level lines for perspective: they fall at
                        // depths of (n / 8) squared, such as 1/64, 4/64 and 9/64, so the gaps
                        // widen towards the viewer.
                        const bool line = std::fmod(std::fabs(u) * 4.0, 1.0) < 0.06 * depth * 3 ||
                                          std::fmod(std::pow(depth, 0.5) * 8.0, 1.0) < 0.08;
                        c = Mix(ink, accent, line ? 0.9 : 0.05);
                    }
                    break;
                }
                case Style::House: {
                    // A record: grooves round a coloured label.
                    const double r = radius * 1.6;
                    if (d < r) {
                        // Grooves repeat every 3 pixels whatever the picture's size. The glint,
                        // label and hole are painted after them in that order, each covering what
                        // lies beneath.
                        c = Mix(ink, Rgb{0.2, 0.2, 0.22}, std::fmod(d / 3.0, 1.0) < 0.5 ? 0.3 : 0.0);
                        if (std::fabs(angle - tilt) < 0.12) c = Mix(c, Rgb{1, 1, 1}, 0.25);
                        if (d < r * 0.35) c = accent;
                        if (d < r * 0.04) c = ink;
                    }
                    break;
                }
                case Style::Trance: {
                    // Rays from a bright point.
                    const double rays = count * 2 + 4;
                    const double ray = 0.5 + 0.5 * std::cos(angle * rays + tilt * 4);
                    // The eighth power thins the rays: halfway down a ray's slope, 0.5 shrinks to
                    // about 0.004. The exponential dims them with distance.
                    c = Mix(c, accent, std::pow(ray, 8) * 0.7 * std::exp(-d / (S * 0.6)));
                    c = Mix(c, Rgb{1, 1, 1}, std::exp(-d / (radius * 0.35)));
                    break;
                }
                case Style::DrumAndBass: {
                    // Zigzag bolts across the picture.
                    for (int k = 0; k < count; ++k) {
                        const double base = (k + 0.5) / count;
                        // A triangle wave between 0 and 0.09 with six teeth across the width; k *
                        // 0.37 shifts each bolt so that they don't run in step.
                        const double zig = std::fabs(std::fmod(fx * 6 + k * 0.37 + 10, 1.0) - 0.5) * 0.18;
                        const double band = fy - (base + zig + tilt * (fx - 0.5) * 0.3);
                        // A bright core inside 0.018, then a faint glow out to 0.04.
                        if (std::fabs(band) < 0.018)
                            c = Mix(accent, Rgb{1, 1, 1}, 0.3);
                        else if (std::fabs(band) < 0.04)
                            c = Mix(c, accent, 0.35);
                    }
                    break;
                }
                case Style::Funk: {
                    // A mirror ball: a tiled disc with sparkles round it.
                    if (d < radius) {
                        // Treats the disc as a ball seen from the front. The row's half width can
                        // shrink to nothing at the top and bottom, hence the minimum of 1.0, and
                        // the clamps keep asin within its domain.
                        const double lat = std::asin(std::clamp(dy / radius, -1.0, 1.0));
                        const double lon = std::asin(
                            std::clamp(dx / std::max(1.0, std::sqrt(radius * radius - dy * dy)), -1.0, 1.0));
                        // lat and lon times 8 reach about -12.6, so adding 20 keeps fmod's
                        // argument positive and the seams evenly spaced on both halves.
                        const bool seam =
                            std::fmod(lat * 8 + 20, 1.0) < 0.12 || std::fmod(lon * 8 + 20, 1.0) < 0.12;
                        const double shade = 0.55 + 0.45 * std::sin(lat * 8 + 1.3) * std::cos(lon * 8 + tilt);
                        c = seam ? ink : Mix(Rgb{0.6, 0.6, 0.65}, accent, shade);
                    } else {
                        // The threshold of 0.8 confines the sparkles to a thin ring: the falloff
                        // alone drops below it about 0.033 of the picture's width beyond the rim.
                        const double spark =
                            std::fabs(std::cos(angle * 16 + tilt)) * std::exp(-(d - radius) / (S * 0.15));
                        if (spark > 0.8) c = Mix(c, Rgb{1, 1, 1}, spark - 0.2);
                    }
                    break;
                }
                case Style::HipHop: {
                    // A cassette over a brick wall.
                    const int row = y / 14;
                    // Bricks are 28 by 14 pixels, and odd rows are shifted by half a brick.
                    const int col = (x + (row % 2) * 14) / 28;
                    const bool mortar = y % 14 < 2 || (x + (row % 2) * 14) % 28 < 2;
                    c = mortar ? Mix(c, ink, 0.6)
                               : Mix(c, Hsv(hue + 10 * ((row * 7 + col) % 3), 0.6, 0.45), 0.5);
                    // Turns the pixel into the cassette's own axes, about the middle of the
                    // picture rather than cx and cy, by half the tilt. The tests that follow can
                    // then treat the cassette as upright.
                    const double ux = (x - S / 2) * std::cos(tilt * 0.5) + (y - S / 2) * std::sin(tilt * 0.5);
                    const double uy =
                        -(x - S / 2) * std::sin(tilt * 0.5) + (y - S / 2) * std::cos(tilt * 0.5);
                    if (std::fabs(ux) < S * 0.36 && std::fabs(uy) < S * 0.22) {
                        c = Mix(accent, ink, 0.15);
                        for (double rx : {-0.17, 0.17}) {
                            const double rd = std::hypot(ux - rx * S, uy + S * 0.02);
                            if (rd < S * 0.07) c = rd < S * 0.03 ? accent : ink;
                        }
                        if (uy > S * 0.12) c = Mix(c, ink, 0.4);
                    }
                    break;
                }
                case Style::Chiptune: {
                    // A pixel sprite on a starry night.
                    const int bx = static_cast<int>((fx - 0.5) * 16 + 4),
                              by = static_cast<int>((fy - 0.25) * 32);
                    // The range tests must come before the lookup, since bx and by lie outside the
                    // sprite for much of the picture.
                    if (bx >= 0 && bx < 8 && by >= 0 && by < 16 && sprite[by * 8 + bx]) c = accent;
                    // Hashes cells of 8 by 8 pixels, lighting roughly one in 53. The seed is
                    // reduced by 97 before the cast so that it fits an int. Stars are painted over
                    // the sprite, and the floor over both.
                    if (((x / 8) * 31 + (y / 8) * 17 + static_cast<int>(seed % 97)) % 53 == 0)
                        c = Rgb{1, 1, 1};
                    if (fy > 0.85) c = (x / 16 + y / 16) % 2 ? Mix(ink, accent, 0.3) : ink;
                    break;
                }
                case Style::Garage: {
                    // Nested squares turned on a slant, and a half moon behind them.
                    const double ux = dx * std::cos(tilt) + dy * std::sin(tilt);
                    const double uy = -dx * std::sin(tilt) + dy * std::cos(tilt);
                    // The larger of the two turned distances is constant along a square, so taking
                    // it modulo a step yields nested outlines, one for each of count.
                    const double sq = std::max(std::fabs(ux), std::fabs(uy));
                    if (d < radius * 1.4 && dy < 0) c = Mix(c, accent, 0.35);
                    if (sq < radius * 1.2 && std::fmod(sq / (radius * 1.2) * count, 1.0) < 0.18)
                        c = Mix(accent, Rgb{1, 1, 1}, 0.2);
                    break;
                }
            }
            // An equaliser along the bottom for the club styles that have nothing of their own there.
            if (style == Style::Trance || style == Style::DrumAndBass || style == Style::Garage) {
                // x is below size, so the index stays under 16. At 256 pixels a bar is 16 wide,
                // and the gap test blanks its first 2 columns.
                const int bi = x * static_cast<int>(heights.size()) / size;
                const bool gap = (x * static_cast<int>(heights.size())) % size < size / 10;
                if (y > S * (1.0 - heights[bi] * 0.5) && !gap) c = Mix(c, ink, 0.85);
            }
            // One value serves the three channels, so grain changes brightness by about 6 levels
            // at most and leaves the hue alone.
            const double n = grain.Uniform(-0.025, 0.025);
            px[(static_cast<size_t>(y) * size + x) * 3 + 0] = Byte(c.r + n);
            px[(static_cast<size_t>(y) * size + x) * 3 + 1] = Byte(c.g + n);
            px[(static_cast<size_t>(y) * size + x) * 3 + 2] = Byte(c.b + n);
        }
    }
    return px;
}

std::string CoverArt::Png(Style style, uint64_t seed, int size) {
    const std::string px = Pixels(style, seed, size);
    std::string out;
    // Rows are packed without padding, so the stride is size * 3, matching the layout Pixels
    // produces.
    stbi_write_png_to_func(Collect, &out, size, size, 3, px.data(), size * 3);
    return out;
}

}  // namespace ContentTools
