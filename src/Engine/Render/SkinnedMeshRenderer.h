#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Renderer.h"

namespace Engine {

// A model's skin with one material: rigid pieces, each carried by a bone transform, so an
// animation that moves the bones moves the skin. A piece whose bone is gone follows the
// renderer's own transform.
class SkinnedMeshRenderer : public Renderer {
public:
    struct Piece {
        std::shared_ptr<Mesh> mesh;
        Ref<Transform> bone;
        Matrix4x4 offset;  // from the bone to the piece
    };
    std::vector<Piece> pieces;

    void AddPiece(std::shared_ptr<Mesh> mesh, Transform* bone,
                  const Matrix4x4& offset = Matrix4x4::identity()) {
        pieces.push_back({std::move(mesh), Ref<Transform>(bone), offset});
    }

    Bounds bounds() const override;
    void Collect(const RenderView& view, std::vector<DrawItem>& out) override;

private:
    Matrix4x4 PieceMatrix(const Piece& p) const;
};

}  // namespace Engine
