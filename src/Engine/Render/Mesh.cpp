/*
 * Builds and edits triangle meshes held as parallel arrays: vertices, normals, uv and optional
 * colors share an index, and triangles holds three indices per face. The shape builders push
 * vertices first, then pass index triples to AddTriangle with the direction the face should look,
 * so winding is settled in one place. Append merges another mesh through a matrix and settles
 * winding from the determinant instead. The builders and Append call Apply once, after their
 * arrays are complete.
 */
#include "Engine/Render/Mesh.h"

#include <cmath>

#include "Engine/Math/Mathf.h"

namespace Engine {

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex, not zero, so the box does not stretch to the origin: x values 2
    // to 5 give lo.x = 2.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3{});
    // Testing i + 2 ignores an incomplete triple at the end and cannot underflow on an empty list.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger
        // triangles weigh more in the shared vertex normals.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = n.normalized();
}

void Mesh::Append(const Mesh& o, const Matrix4x4& m) {
    // Taken before any vertex is added, as the offset that moves o's indices past the existing
    // vertices.
    uint32_t base = static_cast<uint32_t>(vertices.size());
    // Normals take the inverse transpose so non-uniform scale keeps them perpendicular.
    Matrix4x4 inv = m.inverse();
    bool hadColors = !colors.empty() || !o.colors.empty();
    // Colors are either absent or one per vertex. Appending 3 coloured vertices to 4 uncoloured
    // ones first pads 4 whites, so the new colours land at indices 4 to 6.
    if (hadColors && colors.size() < vertices.size()) colors.resize(vertices.size(), Color::white());
    for (size_t i = 0; i < o.vertices.size(); ++i) {
        vertices.push_back(m.MultiplyPoint3x4(o.vertices[i]));
        Vector3 n = i < o.normals.size() ? o.normals[i] : Vector3{0, 1, 0};
        // Reads inv with row and column swapped, which is the transpose. With x scaled by 2,
        // normal (1, 1, 0) becomes (0.5, 1, 0), still perpendicular to the surface direction (1,
        // -1, 0) that becomes (2, -1, 0).
        Vector3 tn{inv(0, 0) * n.x + inv(1, 0) * n.y + inv(2, 0) * n.z,
                   inv(0, 1) * n.x + inv(1, 1) * n.y + inv(2, 1) * n.z,
                   inv(0, 2) * n.x + inv(1, 2) * n.y + inv(2, 2) * n.z};
        normals.push_back(tn.normalized());
        uv.push_back(i < o.uv.size() ? o.uv[i] : Vector2{});
        if (hadColors) colors.push_back(i < o.colors.size() ? o.colors[i] : Color::white());
    }
    // A mirroring matrix turns the winding inside out; swap to keep front faces outside.
    float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    for (size_t i = 0; i + 2 < o.triangles.size(); i += 3) {
        triangles.push_back(base + o.triangles[i]);
        // With base 4 and a matrix scaling x by -1, det is -1 and triangle 0, 1, 2 is stored as 4,
        // 6, 5.
        if (det < 0) {
            triangles.push_back(base + o.triangles[i + 2]);
            triangles.push_back(base + o.triangles[i + 1]);
        } else {
            triangles.push_back(base + o.triangles[i + 1]);
            triangles.push_back(base + o.triangles[i + 2]);
        }
    }
    Apply();
}

// The three vertices must already be in the array, as the indices are not checked. Swaps b and c
// when the cross product points away from facing; a dot product of zero keeps the given order.
void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c, Vector3 facing) {
    Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    if (Vector3::Dot(n, facing) < 0) std::swap(b, c);
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cube";
    Vector3 h = size * 0.5f;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each face gets its own four vertices, 24 in all, because corners shared between faces could
    // not hold separate flat normals and uvs.
    for (const Vector3& n : axes) {
        // Two directions spanning the face.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // u was picked to be perpendicular to n, so v comes out as a unit vector along the
        // remaining axis.
        Vector3 v = Vector3::Cross(n, u);
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        const float cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : cs) {
            // A corner of the cube from -1 to 1, then scaled by the half size. For size (2, 4, 6),
            // the +X face's first corner (1, -1, -1) becomes (1, -2, -3).
            Vector3 p = n + u * c[0] + v * c[1];
            m->vertices.push_back(Vector3::Scale(p, h));
            m->normals.push_back(n);
            m->uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        m->AddTriangle(base, base + 1, base + 2, n);
        m->AddTriangle(base, base + 2, base + 3, n);
    }
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateSphere(int lon, int lat, float radius) {
    lon = std::max(lon, 3);
    lat = std::max(lat, 2);
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    for (int j = 0; j <= lat; ++j) {
        float theta = Mathf::PI * static_cast<float>(j) / static_cast<float>(lat);  // 0 at the top
        // Runs to lon inclusive: the last column repeats the first position with u = 1, so the
        // texture does not run backwards across the seam.
        for (int i = 0; i <= lon; ++i) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(lon);
            Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uv.push_back({static_cast<float>(i) / static_cast<float>(lon),
                             1.0f - static_cast<float>(j) / static_cast<float>(lat)});
        }
    }
    // Rows are lon + 1 vertices long; with lon = 3, at(1, 2) is 9.
    auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (lon + 1) + i); };
    for (int j = 0; j < lat; ++j)
        for (int i = 0; i < lon; ++i) {
            uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Facing: the outward direction at the cell's centre (poles have degenerate corners).
            Vector3 out = (m->normals[a] + m->normals[b] + m->normals[c] + m->normals[d]).normalized();
            // In the top row a and b both sit on the pole, and in the bottom row c and d do, so
            // the triangle using that pair has no area and is left out.
            if (j != 0) m->AddTriangle(a, b, c, out);
            if (j != lat - 1) m->AddTriangle(a, c, d, out);
        }
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateQuad(float w, float h) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    m->vertices = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    m->normals.assign(4, {0, 0, -1});
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corners 0, 1, 2 have a cross product along +Z, against the requested -Z, so they are stored
    // as 0, 2, 1.
    m->AddTriangle(0, 1, 2, {0, 0, -1});
    m->AddTriangle(0, 2, 3, {0, 0, -1});
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(int seg, float radius, float height) {
    seg = std::max(seg, 3);
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    float hy = height * 0.5f;
    // Side: its own ring of vertices so the edges stay sharp.
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(seg);
        Vector3 n{std::cos(a), 0, std::sin(a)};
        float u = static_cast<float>(i) / static_cast<float>(seg);
        m->vertices.push_back({n.x * radius, -hy, n.z * radius});
        m->normals.push_back(n);
        m->uv.push_back({u, 0});
        m->vertices.push_back({n.x * radius, hy, n.z * radius});
        m->normals.push_back(n);
        m->uv.push_back({u, 1});
    }
    for (int i = 0; i < seg; ++i) {
        // Bottom and top vertices alternate, so segment 1 uses 2, 3, 4 and 5. The repeated last
        // column keeps b1 and t1 in range for the final segment.
        uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * i + 2, t1 = 2 * i + 3;
        // The minimum of 3 segments keeps neighbouring normals from being opposite, which would
        // make this sum zero and leave AddTriangle no direction to test.
        Vector3 out = (m->normals[b0] + m->normals[b1]).normalized();
        m->AddTriangle(b0, b1, t1, out);
        m->AddTriangle(b0, t1, t0, out);
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? hy : -hy;
        Vector3 n{0, cap ? 1.0f : -1.0f, 0};
        // Each cap is a fan with its own vertices, since its normals point along Y, unlike the
        // side's. With seg = 3 the side fills 0 to 7, so the first centre is 8 and its ring 9 to
        // 12.
        uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(seg);
            m->vertices.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
            m->normals.push_back(n);
            m->uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < seg; ++i) m->AddTriangle(centre, centre + 1 + i, centre + 2 + i, n);
    }
    m->Apply();
    return m;
}

// Built on the first call and then shared, as are the three below: editing the returned mesh
// changes it for every holder. Use CreateBox for a private copy.
std::shared_ptr<Mesh> Mesh::Box() {
    static std::shared_ptr<Mesh> m = CreateBox();
    return m;
}
std::shared_ptr<Mesh> Mesh::Sphere() {
    static std::shared_ptr<Mesh> m = CreateSphere();
    return m;
}
std::shared_ptr<Mesh> Mesh::Quad() {
    static std::shared_ptr<Mesh> m = CreateQuad();
    return m;
}
std::shared_ptr<Mesh> Mesh::Cylinder() {
    static std::shared_ptr<Mesh> m = CreateCylinder();
    return m;
}

}  // namespace Engine
