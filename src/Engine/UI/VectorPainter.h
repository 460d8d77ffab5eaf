#pragma once
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Render/UIDrawList.h"

namespace Engine {

// Fills flat-coloured shapes into a triangle list, for interface art drawn in code. Shapes are
// placed in a frame of the caller's choosing: `origin` plus `scale` times the shape's points.
class VectorPainter {
public:
    VectorPainter(std::vector<UIVertex>& out, Vector2 origin, Vector2 scale)
        : out_(out), origin_(origin), scale_(scale) {}

    // A convex polygon, its points in order around it.
    void Polygon(const std::vector<Vector2>& points, Color c);
    // A rectangle of `size` centred on `centre`, turned `degrees` counter-clockwise.
    void Box(Vector2 centre, Vector2 size, float degrees, Color c);
    void Circle(Vector2 centre, float radius, Color c, int segments = 24);
    void Ring(Vector2 centre, float inner, float outer, Color c, int segments = 32);
    // A star with `points` tips.
    void Star(Vector2 centre, float outer, float inner, int points, float degrees, Color c);
    void Triangle(Vector2 a, Vector2 b, Vector2 c, Color col);

private:
    Vector2 Map(Vector2 p) const { return {origin_.x + p.x * scale_.x, origin_.y + p.y * scale_.y}; }
    std::vector<UIVertex>& out_;
    Vector2 origin_, scale_;
};

}  // namespace Engine
