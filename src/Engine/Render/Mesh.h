#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/Bounds.h"

namespace Engine {

// Triangle mesh in CPU memory; the renderer keeps a GPU copy and uploads again when `version`
// changes. Front faces wind clockwise seen from outside, in the engine's left-handed space.
class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;  // optional; white when empty
    std::vector<uint32_t> triangles;

    Bounds bounds() const { return bounds_; }
    void RecalculateBounds();
    void RecalculateNormals();
    // Call after changing the arrays: bounds are refreshed and the GPU copy goes stale.
    void Apply() {
        RecalculateBounds();
        ++version_;
    }
    uint64_t version() const { return version_; }
    size_t triangleCount() const { return triangles.size() / 3; }

    // Appends another mesh transformed by `m` (normals by its rotation part).
    void Append(const Mesh& other, const Matrix4x4& m);

    // The built-in shapes, sized as the editor's primitives: a unit box and quad, a sphere of
    // diameter 1, a cylinder of radius 0.5 and height 2. Each call returns a shared instance.
    static std::shared_ptr<Mesh> Box();
    static std::shared_ptr<Mesh> Sphere();
    static std::shared_ptr<Mesh> Quad();  // in the xy plane, facing -z (towards a default camera)
    static std::shared_ptr<Mesh> Cylinder();
    // Fresh instances with a chosen tessellation.
    static std::shared_ptr<Mesh> CreateBox(Vector3 size = Vector3::one());
    static std::shared_ptr<Mesh> CreateSphere(int longitude = 24, int latitude = 16, float radius = 0.5f);
    static std::shared_ptr<Mesh> CreateQuad(float width = 1.0f, float height = 1.0f);
    static std::shared_ptr<Mesh> CreateCylinder(int segments = 24, float radius = 0.5f, float height = 2.0f);

private:
    // Adds a triangle, ordering its corners so it faces along `facing`.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, Vector3 facing);
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace Engine
