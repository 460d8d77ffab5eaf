/*
 * Finds the MeshFilter on the same object and turns its mesh into one draw item for a camera pass.
 * The lookup is cached against the object's component version, so repeated calls skip the search.
 */
#include "Engine/Render/MeshRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Render/MeshFilter.h"

namespace Engine {

MeshFilter* MeshRenderer::filter() const {
    SceneObject* o = gameObject();
    if (!o) return nullptr;
    // A null result is cached too, which is why filterKnown_ is kept apart from the pointer.
    if (!filterKnown_ || filterVersion_ != o->componentsVersion()) {
        filter_ = o->GetComponent<MeshFilter>();
        filterVersion_ = o->componentsVersion();
        filterKnown_ = true;
    }
    return filter_;
}

Bounds MeshRenderer::bounds() const {
    auto* f = filter();
    if (!f || !f->mesh) return {transform()->position(), {}};
    return f->mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::Collect(const RenderView&, std::vector<DrawItem>& out) {
    auto* f = filter();
    if (!f || !f->mesh || f->mesh->triangles.empty()) return;
    DrawItem& it = out.emplace_back();
    it.renderer = this;
    it.mesh = f->mesh.get();
    it.model = transform()->localToWorldMatrix();
    it.material = drawMaterial();
    it.worldBounds = f->mesh->bounds().Transformed(it.model);
}

}  // namespace Engine
