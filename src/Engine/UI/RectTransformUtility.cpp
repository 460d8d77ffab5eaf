/*
 * Converts between screen pixels and positions on interface rectangles. A screen point becomes a
 * line in world space, the line is cut with the rectangle's plane, and the hit is taken into local
 * space and compared with the rectangle; each query builds on the one before. The camera overloads
 * first make a view and then run the same path, with a null view meaning that world units are
 * pixels. Point results are zeroed before a query can fail.
 */
#include "Engine/UI/RectTransformUtility.h"

#include <cmath>

#include "Engine/Render/Camera.h"
#include "Engine/UI/RectTransform.h"

namespace Engine {

namespace {
Vector3 Unproject(const Matrix4x4& inverseViewProjection, float nx, float ny, float nz) {
    Vector4 v = inverseViewProjection * Vector4{nx, ny, nz, 1.0f};
    // Dividing by w undoes the projection; the floor avoids a division by zero.
    float w = std::fabs(v.w) > 1e-12f ? v.w : 1e-12f;
    return {v.x / w, v.y / w, v.z / w};
}
}  // namespace

void RectTransformUtility::ScreenPointToRay(const RenderView* cam, Vector2 sp, Vector3& origin,
                                            Vector3& direction) {
    if (!cam) {
        origin = {sp.x, sp.y, 0.0f};
        direction = {0.0f, 0.0f, 1.0f};
        return;
    }
    const Rect& px = cam->pixelRect;
    // Maps pixels to -1..1: with a pixel rectangle from x 100 and 800 wide, x 300 gives 200 / 800
    // * 2 - 1 = -0.5. An empty pixel rectangle maps to the centre instead of dividing by zero.
    float nx = px.width != 0 ? (sp.x - px.x) / px.width * 2.0f - 1.0f : 0.0f;
    float ny = px.height != 0 ? (sp.y - px.y) / px.height * 2.0f - 1.0f : 0.0f;
    Matrix4x4 inv = cam->viewProjection.inverse();
    Vector3 nearP = Unproject(inv, nx, ny, -1.0f);
    Vector3 farP = Unproject(inv, nx, ny, 1.0f);
    origin = nearP;
    // Runs from the near point to the far point, so a factor of 0 along it is the near plane and 1
    // the far plane.
    direction = farP - nearP;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const RenderView* cam, Vector3 wp) {
    if (!cam) return {wp.x, wp.y};
    Vector3 ndc = cam->viewProjection.MultiplyPoint(wp);
    const Rect& px = cam->pixelRect;
    // The inverse of the mapping in ScreenPointToRay: -0.5 in the same rectangle gives 100 + 0.25
    // * 800 = 300.
    return {px.x + (ndc.x + 1.0f) * 0.5f * px.width, px.y + (ndc.y + 1.0f) * 0.5f * px.height};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const RenderView* cam, Vector3& worldPoint) {
    worldPoint = {};
    if (!rect) return false;
    // The plane is taken from the world position below, which is stale until the layout has
    // settled.
    rect->ForceUpdateRectTransforms();
    Vector3 origin, dir;
    ScreenPointToRay(cam, sp, origin, dir);
    Vector3 normal = rect->rotation() * Vector3{0, 0, -1};
    Vector3 onPlane = rect->position();
    float denom = Vector3::Dot(dir, normal);
    if (std::fabs(denom) < 1e-9f) return false;
    // The factor may be negative, so planes behind the origin are hit too. An overlay line starts
    // at z 0, and an unrotated element at z -5 is met at -5. The hit may also lie outside the
    // rectangle's edges.
    float t = Vector3::Dot(onPlane - origin, normal) / denom;
    worldPoint = origin + dir * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const RenderView* cam, Vector2& localPoint) {
    localPoint = {};
    Vector3 wp;
    // Also covers a null rect, so the dereference below is reached only with a valid pointer.
    if (!ScreenPointToWorldPointInRectangle(rect, sp, cam, wp)) return false;
    Vector3 lp = rect->InverseTransformPoint(wp);
    localPoint = {lp.x, lp.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 sp,
                                                        const RenderView* cam) {
    Vector2 lp;
    if (!ScreenPointToLocalPointInRectangle(rect, sp, cam, lp)) return false;
    Rect r = rect->rect();
    // Comparing in local space accounts for rotation and scale. All four edges are inclusive, so a
    // point on an edge shared by two elements is inside both.
    return lp.x >= r.x && lp.x <= r.x + r.width && lp.y >= r.y && lp.y <= r.y + r.height;
}

namespace {
// A camera's view, or null for an overlay (no camera, or one that is switched off).
const RenderView* ViewOf(const Camera* cam, RenderView& storage) {
    if (!cam) return nullptr;
    // The view lives in the caller's variable, and the returned pointer is valid only as long as
    // that variable.
    storage = cam->MakeView();
    return &storage;
}
}  // namespace

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 wp) {
    RenderView v;
    // The pointer type selects the RenderView overload, so this does not call itself.
    return WorldToScreenPoint(ViewOf(cam, v), wp);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const Camera* cam, Vector3& worldPoint) {
    RenderView v;
    return ScreenPointToWorldPointInRectangle(rect, sp, ViewOf(cam, v), worldPoint);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const Camera* cam, Vector2& localPoint) {
    RenderView v;
    return ScreenPointToLocalPointInRectangle(rect, sp, ViewOf(cam, v), localPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 sp,
                                                        const Camera* cam) {
    RenderView v;
    return RectangleContainsScreenPoint(rect, sp, ViewOf(cam, v));
}

}  // namespace Engine
