#pragma once
#include <deque>

#include "Engine/Render/Renderer.h"

namespace Engine {

// A ribbon behind a moving object: a point is dropped each time the object has moved
// minVertexDistance, and points older than `time` seconds fall off the tail. Width and colour
// run from the head (start) to the tail (end); the ribbon turns to face the camera.
class TrailRenderer : public Renderer {
public:
    TrailRenderer();

    float time = 5.0f;
    float minVertexDistance = 0.1f;
    float startWidth = 1.0f, endWidth = 0.0f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white(), endColor = Color::white();
    bool emitting = true;

    void Clear() { points_.clear(); }
    // Dropped points, oldest first (the live head at the object is not among them).
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 GetPosition(int i) const;
    void AddPosition(Vector3 p);

    void OnEnable() override;
    Bounds bounds() const override;
    void PreRender() override;
    void Collect(const RenderView& view, std::vector<DrawItem>& out) override;
    void BuildGeometry(const RenderView& view, const DrawItem& item, DynamicGeometry& out) const override;

private:
    struct Point {
        Vector3 position;
        double time;
    };
    std::deque<Point> points_;
};

}  // namespace Engine
