/*
 * Turns flat shapes into runs of three vertices appended to the caller's list. The shapes all end
 * in Triangle, which applies the origin and scale, so their own maths stays in the caller's units.
 */
#include "Engine/UI/VectorPainter.h"

#include <algorithm>
#include <cmath>

#include "Engine/Math/Mathf.h"

namespace Engine {

void VectorPainter::Triangle(Vector2 a, Vector2 b, Vector2 c, Color col) {
    // Transparent shapes add no vertices at all.
    if (col.a <= 0) return;
    // One fixed uv for the three corners keeps the texture sample constant across the shape.
    out_.push_back({Map(a), {0.5f, 0.5f}, col});
    out_.push_back({Map(b), {0.5f, 0.5f}, col});
    out_.push_back({Map(c), {0.5f, 0.5f}, col});
}

void VectorPainter::Polygon(const std::vector<Vector2>& p, Color c) {
    // A fan around the first point: five points give three triangles. Writing i + 1 < size() also
    // makes an empty list end at once, where size() - 1 would wrap.
    for (size_t i = 1; i + 1 < p.size(); ++i) Triangle(p[0], p[i], p[i + 1], c);
}

void VectorPainter::Box(Vector2 centre, Vector2 size, float degrees, Color c) {
    const float a = degrees * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
    auto corner = [&](float x, float y) {
        return Vector2{centre.x + x * cs - y * sn, centre.y + x * sn + y * cs};
    };
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    Polygon({corner(-hx, -hy), corner(-hx, hy), corner(hx, hy), corner(hx, -hy)}, c);
}

void VectorPainter::Circle(Vector2 centre, float r, Color c, int segments) {
    segments = std::max(3, segments);
    for (int i = 0; i < segments; ++i) {
        // Angles are computed from i rather than summed, so rounding errors do not build up around
        // the circle.
        float a0 = 2 * Mathf::PI * i / segments, a1 = 2 * Mathf::PI * (i + 1) / segments;
        Triangle(centre, {centre.x + r * std::cos(a0), centre.y + r * std::sin(a0)},
                 {centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)}, c);
    }
}

void VectorPainter::Ring(Vector2 centre, float inner, float outer, Color c, int segments) {
    segments = std::max(3, segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Mathf::PI * i / segments, a1 = 2 * Mathf::PI * (i + 1) / segments;
        Vector2 i0{centre.x + inner * std::cos(a0), centre.y + inner * std::sin(a0)};
        Vector2 i1{centre.x + inner * std::cos(a1), centre.y + inner * std::sin(a1)};
        Vector2 o0{centre.x + outer * std::cos(a0), centre.y + outer * std::sin(a0)};
        Vector2 o1{centre.x + outer * std::cos(a1), centre.y + outer * std::sin(a1)};
        // Two triangles sharing the edge i0 to o1 fill this slice of the band.
        Triangle(i0, o0, o1, c);
        Triangle(i0, o1, i1, c);
    }
}

void VectorPainter::Star(Vector2 centre, float outer, float inner, int points, float degrees, Color c) {
    points = std::max(2, points);
    const int n = points * 2;
    // The added quarter turn points the first tip along +y when degrees is 0.
    const float base = degrees * Mathf::Deg2Rad + 0.5f * Mathf::PI;
    for (int i = 0; i < n; ++i) {
        float a0 = base + 2 * Mathf::PI * i / n, a1 = base + 2 * Mathf::PI * (i + 1) / n;
        // Even steps run from tip to notch and odd ones back: 5 points make 10 steps of 36
        // degrees.
        float r0 = (i % 2 == 0) ? outer : inner, r1 = (i % 2 == 0) ? inner : outer;
        Triangle(centre, {centre.x + r0 * std::cos(a0), centre.y + r0 * std::sin(a0)},
                 {centre.x + r1 * std::cos(a1), centre.y + r1 * std::sin(a1)}, c);
    }
}

}  // namespace Engine
