/*
 * A small software painter on an RGBA image with 8 bits per channel, the top row first and alpha
 * not multiplied into the colours. Each shape supplies a function that tells how far a point lies
 * inside its edge; Edge turns that into coverage, Fill or FillShaded runs it over the clipped
 * bounding box, and Blend lays the colour over what is there. Text takes the same last step with
 * coverage from the font's atlas. Clear and VerticalGradient overwrite the whole canvas, so they
 * belong before the shapes.
 */
#include "promo/PromoCanvas.h"

#include <algorithm>
#include <cmath>

#include "Engine/UI/Font.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace ContentTools {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Coverage of a pixel whose centre is `d` pixels inside an edge (negative: outside).
float Edge(float d) {
    // Gives a soft edge one pixel wide: half a pixel outside is 0, on the edge is 0.5, and half a
    // pixel inside is 1.
    return Clamp01(d + 0.5f);
}

// Turns UTF-8 into code points. The bytes C3 A9 give n = 2; the lead byte masked with 1F leaves 3,
// and 3 << 6 | 29 (hex) is E9, the letter é.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A byte that cannot start a sequence, or a sequence cut off by the end of the string,
        // becomes a question mark. Moving on by one byte means the loop always ends and picks up
        // at the next valid character.
        if (n == 0 || i + n > s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Callback for the PNG writer; `ctx` is the string that Png returns.
void Collect(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

Paint Paint::Hsv(float h, float s, float v, float a) {
    // Any hue is allowed, since callers add and subtract offsets freely. The inner fmod can be
    // negative, so a turn is added and the remainder taken again: -5 becomes 355. Dividing by 60
    // leaves the sector in the whole part and the position within it in the fraction.
    h = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const int i = static_cast<int>(h);
    // p is the lowest channel, q falls across the sector and t rises. Hue 120 at full saturation
    // and value gives sector 2 with p = 0, v = 1, t = 0: pure green.
    const float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

// Alpha is mixed like the colours. t is not clamped here, so callers keep it within 0 to 1.
Paint Paint::Mix(const Paint& x, const Paint& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

PromoCanvas::PromoCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

// Replaces the pixels, alpha included, instead of blending, so a transparent paint really empties
// the canvas. Adding 0.5 rounds to the nearest step: 0.5 becomes 128.
void PromoCanvas::Clear(Paint p) {
    const uint8_t c[4] = {
        static_cast<uint8_t>(Clamp01(p.r) * 255 + 0.5f), static_cast<uint8_t>(Clamp01(p.g) * 255 + 0.5f),
        static_cast<uint8_t>(Clamp01(p.b) * 255 + 0.5f), static_cast<uint8_t>(Clamp01(p.a) * 255 + 0.5f)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(c, c + 4, pixels_.begin() + static_cast<ptrdiff_t>(i));
}

void PromoCanvas::VerticalGradient(Paint top, Paint bottom) {
    for (int y = 0; y < height_; ++y) {
        // Dividing by height - 1 makes the last row exactly `bottom`; a canvas one row high would
        // divide by zero and takes `top`.
        const Paint p = Paint::Mix(top, bottom, height_ > 1 ? static_cast<float>(y) / (height_ - 1) : 0.0f);
        const uint8_t c[4] = {
            static_cast<uint8_t>(Clamp01(p.r) * 255 + 0.5f), static_cast<uint8_t>(Clamp01(p.g) * 255 + 0.5f),
            static_cast<uint8_t>(Clamp01(p.b) * 255 + 0.5f), static_cast<uint8_t>(Clamp01(p.a) * 255 + 0.5f)};
        for (int x = 0; x < width_; ++x)
            std::copy(c, c + 4, pixels_.begin() + (static_cast<ptrdiff_t>(y) * width_ + x) * 4);
    }
}

// Lays a colour over the pixel; x and y must be on the canvas, which the callers ensure by
// clipping. The result is divided by the new alpha because colours are stored unmultiplied.
// Half-covered white on an empty pixel stays white (255) with alpha 128; on opaque black it gives
// grey 128 with alpha 255.
void PromoCanvas::Blend(int x, int y, Paint p, float coverage) {
    const float a = Clamp01(p.a * coverage);
    // Also protects the division below: past this point `oa` is at least `a`, so it is above zero.
    if (a <= 0.0f) return;
    uint8_t* d = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    const float da = d[3] / 255.0f;
    const float oa = a + da * (1 - a);
    auto mix = [&](uint8_t dst, float src) {
        return static_cast<uint8_t>(Clamp01((Clamp01(src) * a + dst / 255.0f * da * (1 - a)) / oa) * 255 +
                                    0.5f);
    };
    d[0] = mix(d[0], p.r);
    d[1] = mix(d[1], p.g);
    d[2] = mix(d[2], p.b);
    d[3] = static_cast<uint8_t>(oa * 255 + 0.5f);
}

// Paints one colour wherever `coverage` is above zero. The box is widened by a pixel on each side
// because the soft edge reaches half a pixel outside the shape, then cut to the canvas; a shape
// wholly off it leaves an empty loop.
template <class Coverage>
void PromoCanvas::Fill(float x0, float y0, float x1, float y1, Paint p, Coverage coverage) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Pixels are sampled at their centres, hence the added half.
            const float c = coverage(x + 0.5f, y + 0.5f);
            if (c > 0.0f) Blend(x, y, p, c);
        }
}

// As Fill, but the colour is worked out per pixel, and only for pixels the shape touches.
template <class Coverage, class Colour>
void PromoCanvas::FillShaded(float x0, float y0, float x1, float y1, Coverage coverage, Colour colour) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            const float c = coverage(x + 0.5f, y + 0.5f);
            if (c > 0.0f) Blend(x, y, colour(x + 0.5f, y + 0.5f), c);
        }
}

namespace {
// Signed distance from a point to the edge of an upright rounded rectangle (positive inside).
float RoundedInside(float dx, float dy, float hw, float hh, float rad) {
    // Measures from the inner rectangle left after taking the radius off each side. With half
    // sizes 50 and radius 10, the point (50, 0) gives qx = 10 and a result of 0, on the edge. The
    // corner (50, 50) gives hypot(10, 10) = 14.1 and so -4.1, outside the rounding. At the centre
    // the min term takes over and the result is 50.
    const float qx = std::abs(dx) - (hw - rad), qy = std::abs(dy) - (hh - rad);
    const float outside =
        std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    return rad - outside;
}
}  // namespace

void PromoCanvas::RoundedRectGradient(float cx, float cy, float w, float h, float rad, Paint top,
                                      Paint bottom) {
    const float hw = w / 2, hh = h / 2;
    // A radius above half the shorter side would turn the inner rectangle inside out. At exactly
    // half, the ends are semicircles.
    rad = std::clamp(rad, 0.0f, std::min(hw, hh));
    FillShaded(
        cx - hw, cy - hh, cx + hw, cy + hh,
        [&](float x, float y) { return Edge(RoundedInside(x - cx, y - cy, hw, hh, rad)); },
        [&](float, float y) { return Paint::Mix(top, bottom, Clamp01((y - (cy - hh)) / h)); });
}

void PromoCanvas::Circle(float cx, float cy, float r, Paint p) {
    Fill(cx - r, cy - r, cx + r, cy + r, p,
         [&](float x, float y) { return Edge(r - std::hypot(x - cx, y - cy)); });
}

// `r` runs along the middle of the band: r = 20 with t = 4 paints from 18 to 22.
void PromoCanvas::Ring(float cx, float cy, float r, float t, Paint p) {
    const float outer = r + t / 2;
    Fill(cx - outer, cy - outer, cx + outer, cy + outer, p,
         [&](float x, float y) { return Edge(t / 2 - std::abs(std::hypot(x - cx, y - cy) - r)); });
}

void PromoCanvas::RoundedRect(float cx, float cy, float w, float h, float rad, Paint p, float degrees) {
    const float a = degrees * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
    const float hw = w / 2, hh = h / 2;
    rad = std::clamp(rad, 0.0f, std::min(hw, hh));
    // Half the diagonal bounds the rectangle at any angle, so the box need not be worked out for
    // each rotation.
    const float reach = std::hypot(hw, hh);
    Fill(cx - reach, cy - reach, cx + reach, cy + reach, p, [&](float x, float y) {
        // Into the rectangle's own frame, then its signed distance.
        const float dx = x - cx, dy = y - cy;
        // The point is turned back by the angle instead of turning the shape. Since y grows
        // downwards, positive degrees turn the rectangle clockwise on screen.
        return Edge(RoundedInside(dx * cs + dy * sn, -dx * sn + dy * cs, hw, hh, rad));
    });
}

// For convex outlines only, with the corners in either direction as x, y pairs. A point's depth is
// its smallest distance to any edge line, which would cut pieces out of a shape with a dent. Fewer
// than three corners draw nothing.
void PromoCanvas::Polygon(const std::vector<float>& xy, Paint p) {
    const size_t n = xy.size() / 2;
    if (n < 3) return;
    float x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, xy[i * 2]), x1 = std::max(x1, xy[i * 2]);
        y0 = std::min(y0, xy[i * 2 + 1]), y1 = std::max(y1, xy[i * 2 + 1]);
        const size_t j = (i + 1) % n;
        // Sums to twice the signed area. Its sign tells the direction of the corners, so that
        // `sign` makes distances positive inside either way.
        area += xy[i * 2] * xy[j * 2 + 1] - xy[j * 2] * xy[i * 2 + 1];
    }
    const float sign = area >= 0 ? 1.0f : -1.0f;
    Fill(x0, y0, x1, y1, p, [&](float x, float y) {
        float inside = 1e9f;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const float ex = xy[j * 2] - xy[i * 2], ey = xy[j * 2 + 1] - xy[i * 2 + 1];
            const float len = std::hypot(ex, ey);
            // Two equal corners in a row make an edge without length, which would divide by zero.
            if (len <= 0) continue;
            // The cross product over the edge length is the distance to that edge's line. In a
            // square from (0, 0) to (10, 10), the point (5, 2) is 2 from the top edge, and that is
            // the smallest of the four.
            inside = std::min(inside, sign * (ex * (y - xy[i * 2 + 1]) - ey * (x - xy[i * 2])) / len);
        }
        return Edge(inside);
    });
}

void PromoCanvas::Star(float cx, float cy, float outer, float inner, int points, float degrees, Paint p) {
    // A star is not convex: one triangle per tip over a filled centre.
    std::vector<float> centre;
    for (int i = 0; i < points; ++i) {
        // Inner corners lie half a step after each tip. Taking off 90 degrees points the first tip
        // straight up when `degrees` is 0.
        const float a = (degrees - 90.0f + 360.0f * (i + 0.5f) / points) * kPi / 180.0f;
        centre.push_back(cx + inner * std::cos(a));
        centre.push_back(cy + inner * std::sin(a));
    }
    Polygon(centre, p);
    for (int i = 0; i < points; ++i) {
        // Each tip's triangle ends on the two inner corners beside it, which it shares with the
        // centre. With five points the first tip is at -90 degrees and its corners are at -126 and
        // -54.
        const float a = (degrees - 90.0f + 360.0f * i / points) * kPi / 180.0f;
        const float b0 = (degrees - 90.0f + 360.0f * (i - 0.5f) / points) * kPi / 180.0f;
        const float b1 = (degrees - 90.0f + 360.0f * (i + 0.5f) / points) * kPi / 180.0f;
        Polygon({cx + outer * std::cos(a), cy + outer * std::sin(a), cx + inner * std::cos(b1),
                 cy + inner * std::sin(b1), cx + inner * std::cos(b0), cy + inner * std::sin(b0)},
                p);
    }
}

// Adds up advances and kerning just as Text does; the two must stay in step, or centred text
// drifts. Glyph index 0 means no previous glyph, so no kerning follows it.
float PromoCanvas::MeasureText(Engine::Font& font, const std::string& utf8, int px) {
    float w = 0;
    uint32_t prev = 0;
    for (char32_t c : Decode(utf8)) {
        const uint32_t g = font.GlyphIndex(c);
        if (prev) w += font.Kerning(prev, g) * px;
        w += font.Advance(g) * px;
        prev = g;
    }
    return w;
}

// `y` is the baseline, and the return value is the distance the pen moved. Each glyph is copied to
// the canvas before the next is requested, so clearing a full atlas midway loses nothing already
// drawn.
float PromoCanvas::Text(Engine::Font& font, const std::string& utf8, float x, float y, int px, Paint p) {
    const float start = x;
    uint32_t prev = 0;
    for (char32_t c : Decode(utf8)) {
        const uint32_t g = font.GlyphIndex(c);
        if (prev) x += font.Kerning(prev, g) * px;
        Engine::Font::AtlasGlyph ag = font.Rasterize(g, px);
        if (!ag.ok) {  // the atlas is full of earlier text: clear it and try again
            font.BeginFrame();
            ag = font.Rasterize(g, px);
        }
        if (ag.ok && !ag.empty) {
            const auto& atlas = *font.atlas();
            const int aw = atlas.width();
            // Texture coordinates become pixels again. The width scales both axes, which relies on
            // a square atlas.
            const int ax = static_cast<int>(std::lround(ag.uv0.x * aw)),
                      ay = static_cast<int>(std::lround(ag.uv0.y * aw));
            const int gw = static_cast<int>(std::lround(ag.x1 - ag.x0)),
                      gh = static_cast<int>(std::lround(ag.y1 - ag.y0));
            // Glyph boxes measure upwards from the baseline while the canvas counts downwards, so
            // a box top of 14 on baseline 100 starts at row 86. Only the drawing position is
            // rounded; `x` keeps its fraction, so rounding errors do not add up along the line.
            const int left = static_cast<int>(std::lround(x + ag.x0)),
                      top = static_cast<int>(std::lround(y - ag.y1));
            for (int r = 0; r < gh; ++r) {
                const int cy = top + r;
                if (cy < 0 || cy >= height_) continue;
                // The atlas keeps its bottom row first: glyph row r from the top is atlas row gh-1-r.
                const size_t arow = static_cast<size_t>(ay + gh - 1 - r);
                for (int col = 0; col < gw; ++col) {
                    const int cx = left + col;
                    if (cx < 0 || cx >= width_) continue;
                    // Only the atlas's alpha byte is used, as coverage; the colour comes from the
                    // paint.
                    const uint8_t cov = atlas.pixels()[(arow * aw + ax + col) * 4 + 3];
                    if (cov) Blend(cx, cy, p, cov / 255.0f);
                }
            }
        }
        x += font.Advance(g) * px;
        prev = g;
    }
    return x - start;
}

void PromoCanvas::TextCentred(Engine::Font& font, const std::string& utf8, float cx, float y, int px,
                              Paint p) {
    // Only x is centred: text 40 wide around 350 starts at 330, while `y` remains the baseline.
    Text(font, utf8, cx - MeasureText(font, utf8, px) / 2, y, px, p);
}

// Rows are tightly packed, so the stride is width times 4. The string stays empty if the encoder
// produces nothing.
std::string PromoCanvas::Png() const {
    std::string out;
    stbi_write_png_to_func(&Collect, &out, width_, height_, 4, pixels_.data(), width_ * 4);
    return out;
}

}  // namespace ContentTools
