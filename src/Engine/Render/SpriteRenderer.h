#pragma once
#include <memory>

#include "Engine/Render/Renderer.h"
#include "Engine/Render/Sprite.h"

namespace Engine {

// Draws a sprite as a quad in the object's xy plane, sprite pixels / pixelsPerUnit in size,
// tinted by `color`; alpha blended and sorted with the transparent objects.
class SpriteRenderer : public Renderer {
public:
    SpriteRenderer();

    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;

    // Size of the drawn quad in local units.
    Vector2 size() const;
    Bounds bounds() const override;
    void Collect(const RenderView& view, std::vector<DrawItem>& out) override;

private:
    Matrix4x4 QuadMatrix() const;
};

}  // namespace Engine
