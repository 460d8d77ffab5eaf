/*
 * Draws a list of rigid mesh pieces, each placed by its own bone, with one material for them all.
 * Bounds and draw items share the same piece matrix, so they agree on placement.
 */
#include "Engine/Render/SkinnedMeshRenderer.h"

namespace Engine {

Matrix4x4 SkinnedMeshRenderer::PieceMatrix(const Piece& p) const {
    Transform* bone = p.bone.get();
    // A piece without a bone follows the renderer's own transform.
    return (bone ? bone : transform())->localToWorldMatrix() * p.offset;
}

Bounds SkinnedMeshRenderer::bounds() const {
    bool any = false;
    Bounds b{transform()->position(), {}};
    for (const Piece& p : pieces) {
        if (!p.mesh) continue;
        Bounds pb = p.mesh->bounds().Transformed(PieceMatrix(p));
        // The first box replaces the starting point; merging instead would stretch the bounds to
        // the object's position.
        if (!any) {
            b = pb;
            any = true;
        } else {
            b.Encapsulate(pb.min());
            b.Encapsulate(pb.max());
        }
    }
    return b;
}

void SkinnedMeshRenderer::Collect(const RenderView&, std::vector<DrawItem>& out) {
    int index = 0;
    for (const Piece& p : pieces) {
        ++index;
        if (!p.mesh || p.mesh->triangles.empty()) continue;
        DrawItem it;
        it.renderer = this;
        it.mesh = p.mesh.get();
        it.model = PieceMatrix(p);
        it.material = drawMaterial();
        it.worldBounds = p.mesh->bounds().Transformed(it.model);
        // Skipped pieces still count: if piece 1 has no mesh, pieces 0 and 2 keep parts 0 and 2.
        it.part = index - 1;
        out.push_back(it);
    }
}

}  // namespace Engine
