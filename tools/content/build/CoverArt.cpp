#include "build/CoverArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "synth/Rng.h"

namespace ContentTools {
namespace {

struct Rgb {
    double r, g, b;
};

// A channel in 0..1 as a byte; through an int, since a double above 127 has no char value.
char Byte(double v) {
    return static_cast<char>(
        static_cast<unsigned char>(static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5)));
}

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Hsv(double h, double s, double v) {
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

void Collect(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}

}  // namespace

std::string CoverArt::Pixels(Style style, uint64_t seed, int size) {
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
    }
    hue += rng.Uniform(-30, 30);
    const Rgb top = Hsv(hue + 40, 0.75, 0.22), bottom = Hsv(hue - 20, 0.85, 0.85);
    const Rgb disc = Hsv(hue + 180 + rng.Uniform(-40, 40), 0.55, 1.0);
    const Rgb ink = Hsv(hue + 20, 0.3, 0.08);
    const double cx = size * rng.Uniform(0.35, 0.65), cy = size * rng.Uniform(0.32, 0.48);
    const double radius = size * rng.Uniform(0.2, 0.3);
    const bool stripes = style == Style::SynthPop || style == Style::Trance || rng.Chance(0.3);
    const int rings = rng.Range(3, 7);
    std::vector<double> bars(16);
    for (auto& b : bars) b = rng.Uniform(0.08, 0.32);
    std::string px(static_cast<size_t>(size) * size * 3, '\0');
    Rng grain(seed ^ 0x5A5A5A5AULL);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double fy = static_cast<double>(y) / size;
            Rgb c = Mix(top, bottom, fy * fy);
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d < radius) {
                bool cut = stripes && dy > 0 &&
                           std::fmod(dy, radius / 5.0) > radius / 5.0 * (0.55 + 0.4 * (1 - dy / radius));
                if (!cut) c = Mix(disc, Rgb{1, 1, 1}, 0.25 * (1 - d / radius));
            } else if (!stripes) {
                const double ring = (d - radius) / (radius * 0.35);
                if (ring < rings && std::fmod(ring, 1.0) < 0.12) c = Mix(c, disc, 0.55 * (1 - ring / rings));
            }
            // An equaliser skyline along the bottom.
            const int bi = x * static_cast<int>(bars.size()) / size;
            const double barTop = size * (1.0 - bars[bi]);
            const bool gap = (x * static_cast<int>(bars.size())) % size < size / 10;
            if (y > barTop && !gap) c = Mix(c, ink, 0.85);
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
    stbi_write_png_to_func(Collect, &out, size, size, 3, px.data(), size * 3);
    return out;
}

}  // namespace ContentTools
