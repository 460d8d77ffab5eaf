#pragma once
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/Render/Mesh.h"

namespace Engine {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> m) : mesh(std::move(m)) {}
    std::shared_ptr<Mesh> mesh;
};

}  // namespace Engine
