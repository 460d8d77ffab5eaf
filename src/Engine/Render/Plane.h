#pragma once
#include <cmath>

#include "Engine/Math/Vector3.h"
#include "Engine/Render/Ray.h"

namespace Engine {

// The points p with dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;
    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint)
        : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    // Distance along the ray to the plane; false when parallel or behind the origin.
    bool Raycast(const Ray& ray, float& enter) const {
        float d = Vector3::Dot(ray.direction, normal);
        float num = -Vector3::Dot(ray.origin, normal) - distance;
        if (std::fabs(d) < 1e-8f) {
            enter = 0;
            return false;
        }
        enter = num / d;
        return enter > 0;
    }
};

}  // namespace Engine
