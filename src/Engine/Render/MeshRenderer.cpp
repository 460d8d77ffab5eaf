#include "Engine/Render/MeshRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Render/MeshFilter.h"

namespace Engine {

Bounds MeshRenderer::bounds() const {
    auto* f = GetComponent<MeshFilter>();
    if (!f || !f->mesh) return {transform()->position(), {}};
    return f->mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::Collect(const RenderView&, std::vector<DrawItem>& out) {
    auto* f = GetComponent<MeshFilter>();
    if (!f || !f->mesh || f->mesh->triangles.empty()) return;
    DrawItem it;
    it.renderer = this;
    it.mesh = f->mesh.get();
    it.model = transform()->localToWorldMatrix();
    it.material = drawMaterial();
    it.worldBounds = f->mesh->bounds().Transformed(it.model);
    out.push_back(it);
}

}  // namespace Engine
