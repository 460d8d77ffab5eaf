/*
 * Paints shapes onto a square pixel canvas and turns the result into a sprite. A shape is a
 * function from a point in grid units (y down) to a signed distance, negative inside, so shapes
 * combine by minimum and maximum before anything is drawn. Fills and erasures sample it at pixel
 * centres, scale the distance to pixels and derive soft coverage, each working on what earlier
 * calls left. Paint is stored premultiplied, beside a second buffer that holds a colour for clear
 * pixels; Pixel merges the two into straight alpha, which ToSprite copies out.
 */
#include "Art/IconPainter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Math/Mathf.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

using Engine::Color;
using Engine::Vector2;

namespace {

constexpr float kDegrees = Engine::Mathf::PI / 180.0f;

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}

// Distance from p to the segment a-b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 pa{p.x - a.x, p.y - a.y}, ba{b.x - a.x, b.y - a.y};
    const float len2 = Dot(ba, ba);
    // How far along the segment the nearest point lies, held to its ends. A segment of no length
    // uses 0, which gives the distance to a.
    const float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return Length({pa.x - ba.x * h, pa.y - ba.y * h});
}

// Angle of v in degrees, 0 = right, growing clockwise on screen (y down), in [0, 360).
float AngleOf(Vector2 v) {
    // atan2 returns -180 to 180, so the negative half is shifted up: straight up on screen is -90
    // and becomes 270.
    float a = std::atan2(v.y, v.x) / kDegrees;
    return a < 0 ? a + 360.0f : a;
}

// Whether the angle lies on the sweep from `from` to `to` (clockwise, to >= from).
bool OnSweep(float angle, float from, float to) {
    const float span = to - from;
    if (span >= 360.0f) return true;
    // Measures the angle from the start of the sweep, so sweeps across 0 work: from -90 to 90,
    // angle 300 gives 390, wrapped to 30, within the span of 180; angle 180 gives 270 and falls
    // outside.
    float t = std::fmod(angle - from, 360.0f);
    if (t < 0) t += 360.0f;
    return t <= span;
}

Vector2 PointAt(Vector2 c, float r, float degrees) {
    return {c.x + r * std::cos(degrees * kDegrees), c.y + r * std::sin(degrees * kDegrees)};
}

}  // namespace

// Sizes of zero or less become 1, so the scale never divides by zero. The scale and both buffers
// are computed from the corrected members, which must therefore be declared before them. A grid of
// 64 at 256 pixels gives 4 pixels per unit. Edge colours start white, so an unpainted canvas is
// clear white.
IconPainter::IconPainter(float grid, int pixels)
    : grid_(grid > 0 ? grid : 1.0f),
      pixels_(std::max(pixels, 1)),
      scale_(static_cast<float>(pixels_) / grid_),
      premultiplied_(static_cast<size_t>(pixels_) * pixels_ * 4, 0.0f),
      edgeColour_(static_cast<size_t>(pixels_) * pixels_ * 3, 1.0f) {}

float IconPainter::Coverage(const Shape& shape, int x, int y) const {
    const Vector2 p{(x + 0.5f) / scale_, (y + 0.5f) / scale_};
    const float d = shape(p) * scale_;  // in pixels
    // Shapes with nothing in them return infinity and cover nothing.
    if (!std::isfinite(d)) return d < 0 ? 1.0f : 0.0f;
    // A one-pixel ramp centred on the edge: a pixel centre on the edge is half covered, one 0.25
    // pixels outside gets 0.25.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Source-over blending on premultiplied values: white at half coverage over opaque black leaves
// 0.5 in each colour channel and an alpha of 1.
void IconPainter::Lay(int index, Color c, float coverage) {
    float* px = &premultiplied_[static_cast<size_t>(index) * 4];
    const float a = c.a * coverage;
    px[0] = c.r * a + px[0] * (1 - a);
    px[1] = c.g * a + px[1] * (1 - a);
    px[2] = c.b * a + px[2] * (1 - a);
    px[3] = a + px[3] * (1 - a);
}

void IconPainter::Fill(const Shape& shape, Color c) {
    FillGradient(shape, c, c, 0, grid_);
}

void IconPainter::FillGradient(const Shape& shape, Color top, Color bottom, float y0, float y1) {
    if (!shape) return;
    const float span = y1 - y0;
    for (int y = 0; y < pixels_; ++y) {
        const float gy = (y + 0.5f) / scale_;
        // The ramp runs in grid units and holds its end colours beyond y0 and y1. With no span the
        // top colour is used throughout.
        const float t = span != 0 ? std::clamp((gy - y0) / span, 0.0f, 1.0f) : 0.0f;
        const Color c = Color::Lerp(top, bottom, t);
        for (int x = 0; x < pixels_; ++x) {
            const int i = y * pixels_ + x;
            const Vector2 p{(x + 0.5f) / scale_, gy};
            const float d = shape(p) * scale_;
            // Clear pixels just outside take the colour of the paint beside them, so filtering
            // at the edge blends towards the icon's own colour, never towards black.
            if (d < 2.5f && premultiplied_[static_cast<size_t>(i) * 4 + 3] <= 0.0f) {
                // This must come before Lay, which changes the alpha tested above. Pixels inside
                // the shape pass the test too, so they still have a colour if Erase later empties
                // them.
                edgeColour_[static_cast<size_t>(i) * 3] = c.r;
                edgeColour_[static_cast<size_t>(i) * 3 + 1] = c.g;
                edgeColour_[static_cast<size_t>(i) * 3 + 2] = c.b;
            }
            // Same rule as Coverage, written out here because the distance is already known and
            // the shape need not be evaluated twice.
            const float cov = std::isfinite(d) ? std::clamp(0.5f - d, 0.0f, 1.0f) : (d < 0 ? 1.0f : 0.0f);
            if (cov > 0) Lay(i, c, cov);
        }
    }
}

void IconPainter::Erase(const Shape& shape) {
    if (!shape) return;
    for (int y = 0; y < pixels_; ++y)
        for (int x = 0; x < pixels_; ++x) {
            const float keep = 1.0f - Coverage(shape, x, y);
            if (keep >= 1.0f) continue;
            float* px = &premultiplied_[static_cast<size_t>(y * pixels_ + x) * 4];
            // Scaling colour and alpha together keeps the remaining paint's hue, since Pixel
            // divides one by the other.
            for (int k = 0; k < 4; ++k) px[k] *= keep;
        }
}

Color IconPainter::Pixel(int x, int y) const {
    x = std::clamp(x, 0, pixels_ - 1);
    y = std::clamp(y, 0, pixels_ - 1);
    const size_t i = static_cast<size_t>(y * pixels_ + x);
    const float* px = &premultiplied_[i * 4];
    // Nearly clear pixels take the stored edge colour, as dividing by such a small alpha would be
    // unstable or undefined.
    if (px[3] <= 1e-4f) return {edgeColour_[i * 3], edgeColour_[i * 3 + 1], edgeColour_[i * 3 + 2], 0.0f};
    return {std::min(px[0] / px[3], 1.0f), std::min(px[1] / px[3], 1.0f), std::min(px[2] / px[3], 1.0f),
            px[3]};
}

std::shared_ptr<Engine::Sprite> IconPainter::ToSprite(const std::string& name) const {
    auto tex = std::make_shared<Engine::Texture>(pixels_, pixels_);
    // Texture rows run bottom-up; the design's rows run top-down.
    for (int y = 0; y < pixels_; ++y)
        for (int x = 0; x < pixels_; ++x) tex->SetPixel(x, pixels_ - 1 - y, Pixel(x, y));
    tex->Apply();
    tex->name = name;
    auto sprite = Engine::Sprite::Create(tex, name);
    // Ties the sprite's size to the grid, not the resolution: a grid of 64 at 256 pixels gives 400
    // pixels per unit, so 0.64 units, the same as at 512 pixels.
    sprite->pixelsPerUnit = 100.0f * scale_;
    return sprite;
}

// ---- Shapes ----

IconPainter::Shape IconPainter::Circle(Vector2 c, float r) {
    return [c, r](Vector2 p) { return Length({p.x - c.x, p.y - c.y}) - r; };
}

IconPainter::Shape IconPainter::Box(Vector2 c, Vector2 half, float radius, float degrees) {
    const float cs = std::cos(degrees * kDegrees), sn = std::sin(degrees * kDegrees);
    // Limited to the shorter half extent, where the ends are fully round; beyond that the inner
    // core would have a negative size.
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    return [=](Vector2 p) {
        // Into the box's own frame (turned back by its angle).
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float lx = dx * cs + dy * sn, ly = -dx * sn + dy * cs;
        const float qx = std::abs(lx) - (half.x - radius), qy = std::abs(ly) - (half.y - radius);
        // The first term measures outside the core box, the second inside it. With half extents of
        // 30 and radius 13.2, a point on the middle of the right side has qx 13.2 and qy -16.8,
        // giving 13.2 + 0 - 13.2 = 0; the centre gives -30.
        return Length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

IconPainter::Shape IconPainter::Segment(Vector2 a, Vector2 b, float width) {
    const float hw = width * 0.5f;
    return [=](Vector2 p) { return SegmentDistance(p, a, b) - hw; };
}

IconPainter::Shape IconPainter::Polyline(std::vector<Vector2> points, float width, bool closed) {
    const float hw = width * 0.5f;
    return [pts = std::move(points), hw, closed](Vector2 p) {
        if (pts.empty()) return std::numeric_limits<float>::infinity();
        // Starting from the first point lets a single point draw as a round dot.
        float d = Length({p.x - pts[0].x, p.y - pts[0].y});
        for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, SegmentDistance(p, pts[i - 1], pts[i]));
        if (closed && pts.size() > 2) d = std::min(d, SegmentDistance(p, pts.back(), pts.front()));
        return d - hw;
    };
}

IconPainter::Shape IconPainter::Polygon(std::vector<Vector2> points) {
    // The size of the distance comes from the nearest edge, the sign from counting edge crossings
    // to the right of the point: an odd count is inside. j starts at the last point, so the
    // outline closes itself.
    return [pts = std::move(points)](Vector2 p) {
        if (pts.size() < 3) return std::numeric_limits<float>::infinity();
        float d = std::numeric_limits<float>::infinity();
        bool inside = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vector2 a = pts[i], b = pts[j];
            d = std::min(d, SegmentDistance(p, a, b));
            // The first test is true only when the ends differ in y, so the division is never by
            // zero, and it counts a vertex shared by two edges consistently.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}

IconPainter::Shape IconPainter::Arc(Vector2 c, float r, float from, float to, float width) {
    // Swapped ends describe the same sweep, so 90 to -90 draws the same arc as -90 to 90.
    if (to < from) std::swap(from, to);
    const float hw = width * 0.5f;
    const Vector2 a = PointAt(c, r, from), b = PointAt(c, r, to);
    return [=](Vector2 p) {
        const Vector2 v{p.x - c.x, p.y - c.y};
        if (OnSweep(AngleOf(v), from, to)) return std::abs(Length(v) - r) - hw;
        // Off the sweep the nearest end point decides, which gives the stroke round caps.
        return std::min(Length({p.x - a.x, p.y - a.y}), Length({p.x - b.x, p.y - b.y})) - hw;
    };
}

IconPainter::Shape IconPainter::Sector(Vector2 c, float r, float from, float to) {
    if (to < from) std::swap(from, to);
    const Vector2 a = PointAt(c, r, from), b = PointAt(c, r, to);
    const bool full = to - from >= 360.0f;
    return [=](Vector2 p) {
        const Vector2 v{p.x - c.x, p.y - c.y};
        const float dCircle = Length(v) - r;
        // A full turn skips the two radii, which would otherwise cut a seam through the disc.
        if (full) return dCircle;
        const float dEdge = std::min(SegmentDistance(p, c, a), SegmentDistance(p, c, b));
        // Inside the wedge the nearer of rim and straight edges wins; -dEdge is never positive, so
        // beyond the rim dCircle decides.
        if (OnSweep(AngleOf(v), from, to)) return std::max(dCircle, -dEdge);
        return dEdge;
    };
}

IconPainter::Shape IconPainter::Star(Vector2 c, float outer, float inner, int points, float rounding) {
    points = std::max(points, 2);
    std::vector<Vector2> pts;
    // The outline is drawn smaller and grown again by Offset, which rounds the tips without
    // lengthening them: outer 10 with rounding 1 places them at 9, then adds 1.
    const float ro = std::max(outer - rounding, 0.0f), ri = std::max(inner - rounding * 0.5f, 0.0f);
    for (int i = 0; i < points * 2; ++i) {
        // Even steps are tips and odd ones notches, starting at the top; five points give ten
        // vertices 36 degrees apart.
        const float r = i % 2 == 0 ? ro : ri;
        pts.push_back(PointAt(c, r, -90.0f + i * 180.0f / points));
    }
    return Offset(Polygon(std::move(pts)), rounding);
}

IconPainter::Shape IconPainter::Union(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::min(a(p), b(p)); };
}

IconPainter::Shape IconPainter::Union(std::vector<Shape> shapes) {
    return [s = std::move(shapes)](Vector2 p) {
        // An empty list stays at infinity and so paints nothing.
        float d = std::numeric_limits<float>::infinity();
        for (const auto& f : s) d = std::min(d, f(p));
        return d;
    };
}

IconPainter::Shape IconPainter::Subtract(Shape from, Shape cut) {
    // Negating the cut swaps its inside and outside, so only points inside the first shape and
    // outside the second stay negative.
    return [a = std::move(from), b = std::move(cut)](Vector2 p) { return std::max(a(p), -b(p)); };
}

IconPainter::Shape IconPainter::Intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::max(a(p), b(p)); };
}

IconPainter::Shape IconPainter::Offset(Shape s, float by) {
    // A positive amount grows the shape, a negative one shrinks it.
    return [s = std::move(s), by](Vector2 p) { return s(p) - by; };
}

IconPainter::Shape IconPainter::Outline(Shape s, float width) {
    const float hw = width * 0.5f;
    // The band straddles the old edge, half the width on each side: a circle of radius 11.5 with
    // width 0.5 covers radii 11.25 to 11.75.
    return [s = std::move(s), hw](Vector2 p) { return std::abs(s(p)) - hw; };
}

IconPainter::Shape IconPainter::Move(Shape s, Vector2 by) {
    // Shifts the sampled point the opposite way, which moves the shape by the given amount.
    return [s = std::move(s), by](Vector2 p) { return s({p.x - by.x, p.y - by.y}); };
}
