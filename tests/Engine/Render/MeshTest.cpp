// Built-in meshes: sizes, and every triangle facing out (back faces are culled).
#include <gtest/gtest.h>

#include "Engine/Render/Mesh.h"

using namespace Engine;

namespace {
// Triangles whose clockwise normal points away from the shape's centre line.
int InwardTriangles(const Mesh& m, Vector3 centre, bool radialInY) {
    int bad = 0;
    // Stopping at i + 2 skips an incomplete triangle at the end of the list.
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        Vector3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]],
                c = m.vertices[m.triangles[i + 2]];
        Vector3 n = Vector3::Cross(b - a, c - a);
        Vector3 mid = (a + b + c) / 3.0f;
        // Neither vector is normalised, since only the sign of their dot product is used.
        Vector3 out = mid - centre;
        // The cylinder is 2 tall and centred on the origin, so cap triangles have y = 1 or -1 and
        // keep it. Side triangles have their middle nearer to the centre and lose it.
        if (radialInY && std::fabs(out.y) < 0.999f) out.y = 0;  // cylinder side: away from the axis
        // Zero counts as bad too, so a triangle with no area, whose normal is zero, fails the
        // check.
        if (Vector3::Dot(n, out) <= 0) ++bad;
    }
    return bad;
}
}  // namespace

TEST(MeshTest, PrimitivesHaveEditorSizesAndFaceOutwards) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
        bool radial;
    };
    const Case cases[] = {
        {"box", Mesh::Box(), {1, 1, 1}, false},
        {"sphere", Mesh::Sphere(), {1, 1, 1}, false},
        {"cylinder", Mesh::Cylinder(), {1, 2, 1}, true},
    };
    for (const Case& c : cases) {
        const Mesh& m = *c.mesh;
        Vector3 s = m.bounds().size();
        EXPECT_NEAR(s.x, c.size.x, 1e-4f) << c.name;
        EXPECT_NEAR(s.y, c.size.y, 1e-4f) << c.name;
        EXPECT_NEAR(s.z, c.size.z, 1e-4f) << c.name;
        EXPECT_EQ(m.normals.size(), m.vertices.size()) << c.name;
        EXPECT_EQ(m.uv.size(), m.vertices.size()) << c.name;
        EXPECT_EQ(m.triangles.size() % 3, 0u) << c.name;
        EXPECT_GT(m.triangleCount(), 0u) << c.name;
        EXPECT_EQ(InwardTriangles(m, {}, c.radial), 0) << c.name;
        for (uint32_t i : m.triangles) ASSERT_LT(i, m.vertices.size()) << c.name;
    }
}

TEST(MeshTest, QuadFacesTheDefaultCamera) {
    auto q = Mesh::Quad();
    // The loop below reads six indices, so a wrong count must end the test here.
    ASSERT_EQ(q->triangleCount(), 2u);
    for (size_t i = 0; i < 6; i += 3) {
        Vector3 a = q->vertices[q->triangles[i]], b = q->vertices[q->triangles[i + 1]],
                c = q->vertices[q->triangles[i + 2]];
        EXPECT_LT(Vector3::Cross(b - a, c - a).z, 0);  // towards -z, where a default camera stands
    }
    EXPECT_EQ(q->bounds().size(), Vector3(1, 1, 0));
}

TEST(MeshTest, AppendTransformsAndKeepsFacesOutwardUnderMirroring) {
    Mesh m;
    // The unit box becomes 2 wide and is moved to x = 2, so it spans x from 1 to 3.
    m.Append(*Mesh::Box(), Matrix4x4::TRS({2, 0, 0}, Quaternion::identity(), {2, 1, 1}));
    EXPECT_EQ(m.bounds().center, Vector3(2, 0, 0));
    EXPECT_EQ(m.bounds().size(), Vector3(2, 1, 1));
    Mesh mirrored;
    // Mirroring one axis reverses the winding of each triangle. Append has to swap it back, or the
    // faces would point inwards and be culled.
    mirrored.Append(*Mesh::Box(), Matrix4x4::Scale({-1, 1, 1}));
    EXPECT_EQ(InwardTriangles(mirrored, {}, false), 0);
    for (size_t i = 0; i < mirrored.normals.size(); ++i)
        EXPECT_NEAR(mirrored.normals[i].magnitude(), 1.0f, 1e-4f);
    // The version has to grow with Apply so that a holder of the old number can tell the mesh has
    // changed.
    uint64_t v = m.version();
    m.Apply();
    EXPECT_GT(m.version(), v);
}

TEST(MeshTest, RecalculateNormalsIgnoresBadIndices) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // The second triangle names vertex 7 where only three exist. It must be skipped without
    // spoiling the normals from the first.
    m.triangles = {0, 1, 2, 0, 1, 7};
    m.RecalculateNormals();
    ASSERT_EQ(m.normals.size(), 3u);
    // The edges are (0, 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1).
    EXPECT_NEAR(m.normals[0].z, -1.0f, 1e-5f);
}
