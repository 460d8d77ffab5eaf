#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Math/Vector4.h"
#include "Engine/Render/Bounds.h"

namespace Engine {

class Renderer;
class Mesh;
class Material;
class Texture;

// World-space vertex of geometry rebuilt every frame (particles, trails).
struct DynamicVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

struct DynamicGeometry {
    std::vector<DynamicVertex> vertices;
    std::vector<uint32_t> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
    // Corners in order around the quad.
    void AddQuad(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c,
                 const DynamicVertex& d) {
        uint32_t base = static_cast<uint32_t>(vertices.size());
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
        vertices.push_back(d);
        const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t i : q) indices.push_back(base + i);
    }
};

// One thing to draw for one camera: a mesh with a matrix, or geometry its renderer builds.
struct DrawItem {
    Renderer* renderer = nullptr;
    Mesh* mesh = nullptr;  // null: renderer->BuildGeometry makes world-space vertices
    Matrix4x4 model;
    Material* material = nullptr;
    std::shared_ptr<Texture> texture;  // when set, drawn instead of the material's "_BaseMap"
    Color tint{1, 1, 1, 1};            // multiplies the vertex colour (sprite colour)
    Vector4 uvRect{0, 0, 1, 1};        // offset (x, y) and scale (z, w) of the texture coordinates
    Bounds worldBounds;
    bool cull = true;
    int part = 0;  // which piece of a many-piece renderer
    // Filled by the render system.
    int queue = 0;
    float depth = 0;
};

}  // namespace Engine
