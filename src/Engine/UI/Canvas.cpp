/*
 * Registers canvases with the interface system and fits a root canvas's rectangle to the screen or
 * to a plane in front of its camera. Nested canvases take their scale factor, event camera and
 * pixel area from the outermost canvas above them. Whether eventCamera returns a camera decides
 * both the area in pixelRect and the placement in UpdateRootTransform.
 */
#include "Engine/UI/Canvas.h"

#include <cmath>

#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UISystem.h"

namespace Engine {

Camera* Canvas::worldCamera() const {
    return camera_.get();
}
void Canvas::setWorldCamera(Camera* cam) {
    camera_ = Ref<Camera>(cam);
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // The root is its own root, so this recursion goes one level deep at most.
    return root && root != this ? root->scaleFactor() : scaleFactor_;
}

void Canvas::setScaleFactor(float s) {
    // Written as a negation so that NaN is refused too. UpdateRootTransform divides by this value,
    // so it must stay above zero.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        Log::Warning("UI", "canvas scale factor ", s, " ignored on '", name(), "'");
        return;
    }
    scaleFactor_ = s;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

bool Canvas::isRootCanvas() const {
    SceneObject* p = gameObject() ? gameObject()->parentObject() : nullptr;
    return !p || !p->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // Goes on to the top without stopping at the first match, so the outermost canvas wins: with A
    // over B over C, C gets A.
    for (SceneObject* p = gameObject() ? gameObject()->parentObject() : nullptr; p; p = p->parentObject())
        if (auto* c = p->GetComponent<Canvas>()) root = c;
    return const_cast<Canvas*>(root);
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* cam = root->camera_.get();
    // A disabled camera counts as none, and the canvas is then placed like an overlay.
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

bool Canvas::GetCameraView(RenderView& out) const {
    Camera* cam = eventCamera();
    if (!cam) return false;
    out = cam->MakeView();
    return true;
}

Rect Canvas::pixelRect() const {
    if (Camera* cam = eventCamera()) return cam->pixelRect();
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Canvas::ForceUpdateCanvases() {
    if (!App::Exists()) return;
    App::Current().GetSystem<UISystem>().UpdateLayout();
}

void Canvas::OnEnable() {
    if (!rectTransform()) {
        Log::Error("UI", "canvas '", name(), "' needs a rect transform; it will not be drawn");
        return;
    }
    auto& ui = App::Current().GetSystem<UISystem>();
    // Canvases of equal sorting order keep the order they first appeared in.
    if (order_ == 0) order_ = ui.NextCanvasOrder();
    ui.RegisterCanvas(this);
    registered_ = true;
}

void Canvas::OnDisable() {
    // registered_ makes a second call harmless, as when OnDestroy follows OnDisable, and skips
    // canvases that OnEnable turned away.
    if (registered_ && App::Exists())
        if (auto* ui = App::Current().FindSystem<UISystem>()) ui->UnregisterCanvas(this);
    registered_ = false;
}

void Canvas::OnDestroy() {
    OnDisable();
}

void Canvas::UpdateRootTransform() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect px = pixelRect();
    const float s = scaleFactor_;
    // The size is in canvas units: 1440 pixels at scale 2 give 720 units, and the local scale set
    // below brings them back to 1440.
    const Vector2 size{px.width / s, px.height / s};
    // Each setter runs only on a difference, so a layout pass leaves an unchanged canvas alone.
    if (rt->anchorMin() != Vector2::zero()) rt->setAnchorMin(Vector2::zero());
    if (rt->anchorMax() != Vector2::zero()) rt->setAnchorMax(Vector2::zero());
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->setPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->setSizeDelta(size);

    Vector3 pos;
    Quaternion rot = Quaternion::identity();
    float worldScale = s;
    if (Camera* cam = eventCamera()) {
        Camera::CanvasPlane plane = cam->ScreenSpaceCanvasPlane(planeDistance);
        pos = plane.position;
        rot = plane.rotation;
        // One canvas unit is s pixels, and each pixel is unitsPerPixel world units at the plane's
        // distance.
        worldScale = s * plane.unitsPerPixel;
    } else {
        // The pivot is the centre, so the position is too: a 720 by 1280 screen gives (360, 640).
        pos = {px.x + px.width * 0.5f, px.y + px.height * 0.5f, 0.0f};
    }
    if (rt->position() != pos) rt->setPosition(pos);
    if (!(rt->rotation() == rot)) rt->setRotation(rot);
    // Cancels the parent's scale: a world scale of 2 under a parent at 0.5 needs a local scale of
    // 4. A zero parent scale is left out to avoid dividing by it.
    Vector3 parentScale = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    Vector3 ls{div(worldScale, parentScale.x), div(worldScale, parentScale.y),
               div(worldScale, parentScale.z)};
    if (rt->localScale() != ls) rt->setLocalScale(ls);
}

}  // namespace Engine
