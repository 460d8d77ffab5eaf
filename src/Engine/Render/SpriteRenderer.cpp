/*
 * Draws a sprite by stretching one shared quad mesh over it. size() gives the quad's extent,
 * QuadMatrix() adds pivot and transform, and bounds() and Collect() both use that matrix, so the
 * reported box matches what is drawn.
 */
#include "Engine/Render/SpriteRenderer.h"

#include "Engine/Core/Transform.h"
#include "Engine/Render/Mesh.h"

namespace Engine {

SpriteRenderer::SpriteRenderer() {
    auto m = std::make_shared<Material>(Shader::Sprites());
    m->name = "Sprites-Default";
    setSharedMaterial(std::move(m));
}

Vector2 SpriteRenderer::size() const {
    if (!sprite) return {1, 1};
    // A zero or negative setting counts as 100, which keeps the divisions below finite.
    float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100.0f;
    return {sprite->width / ppu, sprite->height / ppu};
}

Matrix4x4 SpriteRenderer::QuadMatrix() const {
    Vector2 s = size();
    Vector2 pivot = sprite ? sprite->pivot : Vector2{0.5f, 0.5f};
    // Moves the quad's centre so that the pivot lands on the object's origin: size 2x1 with pivot
    // (0, 0) gives (1, 0.5).
    Vector3 offset{(0.5f - pivot.x) * s.x, (0.5f - pivot.y) * s.y, 0};
    return transform()->localToWorldMatrix() * Matrix4x4::Translate(offset) * Matrix4x4::Scale({s.x, s.y, 1});
}

Bounds SpriteRenderer::bounds() const {
    return Mesh::Quad()->bounds().Transformed(QuadMatrix());
}

void SpriteRenderer::Collect(const RenderView&, std::vector<DrawItem>& out) {
    if (color.a <= 0.0f) return;
    DrawItem it;
    it.renderer = this;
    it.mesh = Mesh::Quad().get();
    it.model = QuadMatrix();
    it.material = drawMaterial();
    it.tint = color;
    Vector4 uv{0, 0, 1, 1};
    if (sprite && sprite->texture && sprite->width > 0 && sprite->height > 0) {
        float tw = static_cast<float>(sprite->texture->width()),
              th = static_cast<float>(sprite->texture->height());
        uv = {sprite->x / tw, sprite->y / th, sprite->width / tw, sprite->height / th};
    }
    // A negative extent reads the same texels backwards: start 0.25 with width 0.5 becomes start
    // 0.75 with width -0.5.
    if (flipX) uv = {uv.x + uv.z, uv.y, -uv.z, uv.w};
    if (flipY) uv = {uv.x, uv.y + uv.w, uv.z, -uv.w};
    it.uvRect = uv;
    if (sprite && sprite->texture) it.texture = sprite->texture;
    it.worldBounds = Mesh::Quad()->bounds().Transformed(it.model);
    out.push_back(it);
}

}  // namespace Engine
