#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"

namespace Engine {
struct Sprite;
}

// Paints interface icons from shapes given as signed distances on a square design grid (y down,
// as icons are drawn on paper), with an exact one-pixel anti-aliased edge at whatever pixel size
// the icon is made. Layers are laid over one another in the order they are filled.
//
// Shapes are plain functions from a grid point to its distance from the outline, negative inside,
// so they combine: a union is the smaller distance, a cut-out the larger of one and the other's
// negation, an outline the distance's magnitude less half the stroke.
class IconPainter {
public:
    using Shape = std::function<float(Engine::Vector2 p)>;

    // A canvas of `pixels` x `pixels` showing a `grid` x `grid` design.
    IconPainter(float grid, int pixels);

    // Lays `shape` in one colour over what is there.
    void Fill(const Shape& shape, Engine::Color c);
    // Lays `shape` over what is there in a vertical gradient from `top` (grid y = y0) to
    // `bottom` (grid y = y1).
    void FillGradient(const Shape& shape, Engine::Color top, Engine::Color bottom, float y0, float y1);
    // Removes `shape` from every layer painted so far (a cut-out through the whole icon).
    void Erase(const Shape& shape);

    // The picture as a sprite whose native size is the grid in canvas units (so a 64-unit grid
    // drawn at 128 pixels is a 64-unit icon with two pixels per unit).
    std::shared_ptr<Engine::Sprite> ToSprite(const std::string& name) const;

    // Straight-alpha colour of one pixel (x right, y down from the top row), for tests.
    Engine::Color Pixel(int x, int y) const;
    int pixels() const { return pixels_; }

    // ---- Shapes (grid units, y down) ----
    static Shape Circle(Engine::Vector2 centre, float radius);
    // A rectangle of half-size `half` with corners rounded by `radius`, turned `degrees` clockwise.
    static Shape Box(Engine::Vector2 centre, Engine::Vector2 half, float radius = 0, float degrees = 0);
    // A stroke from a to b with round caps.
    static Shape Segment(Engine::Vector2 a, Engine::Vector2 b, float width);
    // Strokes through the points in order, with round joints and caps; `closed` joins the last to
    // the first.
    static Shape Polyline(std::vector<Engine::Vector2> points, float width, bool closed = false);
    // Any simple polygon (even-odd inside test).
    static Shape Polygon(std::vector<Engine::Vector2> points);
    // A stroke along a circle from `fromDegrees` to `toDegrees` (clockwise on screen, 0 = right),
    // with round caps.
    static Shape Arc(Engine::Vector2 centre, float radius, float fromDegrees, float toDegrees, float width);
    // A pie slice of a circle between two angles (same convention as Arc).
    static Shape Sector(Engine::Vector2 centre, float radius, float fromDegrees, float toDegrees);
    // A star with `points` tips, the first pointing straight up; `rounding` softens every corner.
    static Shape Star(Engine::Vector2 centre, float outer, float inner, int points, float rounding = 0);

    static Shape Union(Shape a, Shape b);
    static Shape Union(std::vector<Shape> shapes);
    static Shape Subtract(Shape from, Shape cut);
    static Shape Intersect(Shape a, Shape b);
    // Grows (positive) or shrinks the shape; growing also rounds its corners.
    static Shape Offset(Shape s, float by);
    // The outline of a shape as a stroke of `width` centred on it.
    static Shape Outline(Shape s, float width);
    // The shape moved by `by`.
    static Shape Move(Shape s, Engine::Vector2 by);

private:
    // Coverage of the pixel at (x, y) (pixel rows from the top) by `shape`.
    float Coverage(const Shape& shape, int x, int y) const;
    void Lay(int index, Engine::Color c, float coverage);

    float grid_;
    int pixels_;
    float scale_;                       // pixels per grid unit
    std::vector<float> premultiplied_;  // RGBA per pixel, colour premultiplied by alpha
    std::vector<float> edgeColour_;     // RGB of the nearest paint, for fully clear pixels
};
