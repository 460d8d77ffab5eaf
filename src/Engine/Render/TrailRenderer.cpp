/*
 * Keeps timed points behind the object and turns them into a strip of quads. PreRender() retires
 * old points and drops new ones, Collect() queues an item without a mesh, and BuildGeometry()
 * makes the vertices for the given view. While emitting, the object's current position is added as
 * a live head, so the strip reaches the object between drops.
 */
#include "Engine/Render/TrailRenderer.h"

#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Mathf.h"

namespace Engine {

TrailRenderer::TrailRenderer() {
    wantsPreRender_ = true;
    auto m = std::make_shared<Material>(Shader::Particles());
    m->name = "Default-Trail";
    setSharedMaterial(std::move(m));
}

Vector3 TrailRenderer::GetPosition(int i) const {
    if (i < 0 || i >= static_cast<int>(points_.size())) return {};
    return points_[static_cast<size_t>(i)].position;
}

void TrailRenderer::AddPosition(Vector3 p) {
    points_.push_back({p, Time::time});
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    // A trail switched back on starts where the object is, not where it was hidden.
    points_.clear();
}

void TrailRenderer::PreRender() {
    // Points are stored oldest first, so checking the front is enough. This runs before the
    // emitting test so that a trail that stopped emitting still fades out.
    double now = Time::time;
    while (!points_.empty() && now - points_.front().time > time) points_.pop_front();
    if (!emitting) return;
    Vector3 head = transform()->position();
    if (points_.empty() || Vector3::Distance(points_.back().position, head) >= minVertexDistance)
        points_.push_back({head, now});
}

Bounds TrailRenderer::bounds() const {
    Bounds b{transform()->position(), {}};
    for (const Point& p : points_) b.Encapsulate(p.position);
    return b;
}

void TrailRenderer::Collect(const RenderView&, std::vector<DrawItem>& out) {
    // One stored point and the live head already make a segment; fewer than two points have no
    // direction.
    size_t n = points_.size() + (emitting ? 1 : 0);
    if (n < 2) return;
    DrawItem it;
    it.renderer = this;
    it.material = drawMaterial();
    it.cull = false;
    it.worldBounds = bounds();
    out.push_back(it);
}

void TrailRenderer::BuildGeometry(const RenderView& view, const DrawItem&, DynamicGeometry& out) const {
    // Head first.
    std::vector<Vector3> pts;
    pts.reserve(points_.size() + 1);
    if (emitting) pts.push_back(transform()->position());
    for (auto it = points_.rbegin(); it != points_.rend(); ++it)
        if (pts.empty() || Vector3::Distance(pts.back(), it->position) > 1e-5f) pts.push_back(it->position);
    if (pts.size() < 2) return;
    // The output may already hold vertices, so the indices must start from its current size.
    uint32_t base = static_cast<uint32_t>(out.vertices.size());
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(n - 1);
        // The last point has no successor and reuses the segment before it.
        Vector3 along = (i + 1 < n ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1]).normalized();
        Vector3 toEye = view.orthographic ? view.forward : (pts[i] - view.position).normalized();
        Vector3 side = Vector3::Cross(along, toEye).normalized();
        // A segment pointing straight at the eye has no usable cross product; the camera's right
        // vector stands in so the strip keeps its width.
        if (side.sqrMagnitude() < 1e-8f) side = view.right;
        float w = Mathf::LerpUnclamped(startWidth, endWidth, u) * widthMultiplier * 0.5f;
        Color c = Color::Lerp(startColor, endColor, u);
        out.vertices.push_back({pts[i] - side * w, {u, 0}, c});
        out.vertices.push_back({pts[i] + side * w, {u, 1}, c});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Each point owns two vertices. With base 0 and i = 1 the corners are 2, 3, 5, 4, giving
        // triangles (2, 3, 5) and (2, 5, 4).
        uint32_t a = base + 2 * i, b = a + 1, c = a + 3, d = a + 2;
        const uint32_t q[6] = {a, b, c, a, c, d};
        out.indices.insert(out.indices.end(), q, q + 6);
    }
}

}  // namespace Engine
