/*
 * An axis-aligned box kept as a centre and half size; its corners are worked out on demand, and
 * growing or testing the box goes through them.
 */
#pragma once
#include <algorithm>

#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Vector3.h"

namespace Engine {

// Axis-aligned box: centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // The corners are taken as given: lo above hi on an axis yields a negative extent there.
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        *this = FromMinMax(lo, hi);
    }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    // The box that holds this one after the matrix is applied.
    Bounds Transformed(const Matrix4x4& m) const {
        Vector3 c = m.MultiplyPoint3x4(center);
        Vector3 e;
        // Absolute matrix entries add up each axis's reach, so terms of opposite sign can't
        // cancel: turned 45 degrees about z, extents (1, 1, 1) become about (1.41, 1.41, 1).
        for (int row = 0; row < 3; ++row)
            e[row] = std::fabs(m(row, 0)) * extents.x + std::fabs(m(row, 1)) * extents.y +
                     std::fabs(m(row, 2)) * extents.z;
        return {c, e};
    }
};

}  // namespace Engine
