#pragma once
#include <cstdint>

#include "Engine/Render/Renderer.h"

namespace Engine {

class MeshFilter;

// Draws the mesh of the MeshFilter on its object with its material.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }

    Bounds bounds() const override;
    void Collect(const RenderView& view, std::vector<DrawItem>& out) override;

private:
    // The filter beside it, looked up again only when the object's components change.
    MeshFilter* filter() const;
    mutable MeshFilter* filter_ = nullptr;
    mutable uint32_t filterVersion_ = 0;
    mutable bool filterKnown_ = false;
};

}  // namespace Engine
