/*
 * Turns a camera's pose, lens fields and viewport rectangle into matrices, point conversions and
 * rays. Conversions chain through viewport space: world to view space, then to 0..1 viewport
 * fractions, then to pixels, and back by the inverse steps, with z staying the distance along the
 * view axis. Pixel sizes and aspect come from pixelRect, so they follow the current screen size.
 * An enabled camera joins the render system's list, which the static lookups search.
 */
#include "Engine/Render/Camera.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/RenderSystem.h"

namespace Engine {

// A camera destroyed while registered must leave the list, which would otherwise keep a dangling
// pointer. The application or the render system may be gone by then, hence both checks.
Camera::~Camera() {
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveCamera(this);
}

void Camera::OnEnable() {
    if (App::Exists()) App::Current().GetSystem<RenderSystem>().AddCamera(this);
}

void Camera::OnDisable() {
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveCamera(this);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Both edges are clamped separately, so a rectangle hanging off the screen is cut, not
    // shifted: x = -0.25 with width 0.5 on an 800 pixel screen gives 0 to 200.
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // An empty viewport gives 1, so the projection still gets a usable ratio.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    // Scale of the camera's object does not stretch the view.
    return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return cameraToWorldMatrix().inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    // The floor under near and the gap up to far guard the depth range against a zero near plane
    // or swapped planes.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, n, f);
    }
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 0.01f, 179.0f), aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector3 ndc;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        ndc = {v.x / w, v.y / h, 0};
    } else {
        float t = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
        // A point level with the camera would divide by zero. Behind it, z is negative and x and y
        // come out mirrored, so callers must check the returned z. With a 90 degree view and
        // aspect 2, view point (2, 1, 2) gives ndc (0.5, 0.5) and viewport (0.75, 0.75, 2).
        float z = std::fabs(v.z) > 1e-8f ? v.z : 1e-8f;
        ndc = {v.x / (z * t * aspect()), v.y / (z * t), 0};
    }
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, v.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Inverse of the ndc step in WorldToViewportPoint; the lens formulas of the two must change
// together.
Vector3 Camera::ViewPointFromNdc(float nx, float ny, float z) const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return {nx * w, ny * h, z};
    }
    float t = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    return {nx * z * t * aspect(), ny * z * t, z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    return cameraToWorldMatrix().MultiplyPoint3x4(ViewPointFromNdc(vp.x * 2 - 1, vp.y * 2 - 1, vp.z));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

// Two points one unit apart in depth give the direction. In an orthographic view they share x and
// y, so the rays run parallel to the view axis.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
    float n = std::max(nearClipPlane, 1e-4f);
    Vector3 a = ViewportToWorldPoint({vp.x, vp.y, n});
    Vector3 b = ViewportToWorldPoint({vp.x, vp.y, n + 1.0f});
    return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

float Camera::WorldUnitsPerPixel(float distance) const {
    Rect r = pixelRect();
    if (r.height <= 0) return 0;
    if (orthographic) return 2.0f * orthographicSize / r.height;
    float t = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    // The view is 2 * distance * t high at that distance: 90 degrees, distance 10 and 1000 pixels
    // give 0.02 units per pixel.
    return 2.0f * distance * t / r.height;
}

Camera::CanvasPlane Camera::ScreenSpaceCanvasPlane(float planeDistance) const {
    CanvasPlane p;
    p.position = ViewportToWorldPoint({0.5f, 0.5f, planeDistance});
    p.rotation = transform()->rotation();
    p.unitsPerPixel = WorldUnitsPerPixel(planeDistance);
    return p;
}

RenderView Camera::MakeView() const {
    RenderView v;
    v.view = worldToCameraMatrix();
    v.projection = projectionMatrix();
    // The view matrix applies first, so it stands on the right.
    v.viewProjection = v.projection * v.view;
    v.position = transform()->position();
    Quaternion q = transform()->rotation();
    v.forward = q * Vector3::forward();
    v.up = q * Vector3::up();
    v.right = q * Vector3::right();
    v.orthographic = orthographic;
    v.pixelRect = pixelRect();
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.cullingMask = cullingMask;
    return v;
}

Camera* Camera::main() {
    if (!App::Exists()) return nullptr;
    auto* rs = App::Current().FindSystem<RenderSystem>();
    if (!rs) return nullptr;
    // List order decides between several tagged cameras, not depth.
    for (Camera* c : rs->cameras())
        if (c->enabled() && c->gameObject() && c->gameObject()->tag == "MainCamera") return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    if (!App::Exists()) return {};
    auto* rs = App::Current().FindSystem<RenderSystem>();
    if (!rs) return {};
    // Sorting works on a copy and leaves the render system's list alone; the stable sort keeps
    // list order for equal depths.
    std::vector<Camera*> out = rs->cameras();
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

}  // namespace Engine
