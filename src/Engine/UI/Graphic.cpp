/*
 * Keeps the state shared by drawn elements: a cached triangle mesh and a tint that can fade over
 * time. CrossFadeColor sets up a fade and StepTint moves it on, while GetMesh calls OnPopulateMesh
 * only if the cached mesh no longer fits. The tint is not part of the mesh, so a fade causes no
 * rebuild.
 */
#include "Engine/UI/Graphic.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Mathf.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

// A fade starts from the current tint, so interrupting one causes no jump. Without useAlpha the
// present alpha is kept. The early return also keeps a zero duration out of the division in
// StepTint.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    if (!useAlpha) target.a = tint_.a;
    if (duration <= 0.0f) {
        tint_ = target;
        fading_ = false;
        return;
    }
    tintFrom_ = tint_;
    tintTo_ = target;
    fadeElapsed_ = 0;
    fadeDuration_ = duration;
    fadeIgnoreTimeScale_ = ignoreTimeScale;
    fading_ = true;
}

void Graphic::StepTint(float dt, float unscaledDt) {
    if (!fading_) return;
    fadeElapsed_ += fadeIgnoreTimeScale_ ? unscaledDt : dt;
    float t = Mathf::Clamp01(fadeElapsed_ / fadeDuration_);
    tint_ = Color::Lerp(tintFrom_, tintTo_, t);
    if (t >= 1.0f) fading_ = false;
}

const std::vector<UIVertex>& Graphic::GetMesh(float pixelScale) {
    RectTransform* rt = rectTransform();
    return GetMesh(pixelScale, rt ? rt->rect() : Rect{});
}

// The returned reference is to the cached vector, whose contents change at the next rebuild.
const std::vector<UIVertex>& Graphic::GetMesh(float pixelScale, const Rect& r) {
    if (meshDirty_ || r.x != meshRect_.x || r.y != meshRect_.y || r.width != meshRect_.width ||
        r.height != meshRect_.height || MeshOutdated(pixelScale)) {
        mesh_.clear();
        meshRect_ = r;
        OnPopulateMesh(mesh_, pixelScale);
        meshDirty_ = false;
    }
    return mesh_;
}

bool Graphic::IsRaycastLocationValid(Vector2) const {
    return true;
}

void Graphic::OnPopulateMesh(std::vector<UIVertex>& out, float) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    AddRect(out, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {0, 0}, {1, 1});
}

void Graphic::AddRect(std::vector<UIVertex>& out, Vector2 mn, Vector2 mx, Vector2 uv0, Vector2 uv1, Color c) {
    UIVertex bl{{mn.x, mn.y}, {uv0.x, uv0.y}, c};
    UIVertex tl{{mn.x, mx.y}, {uv0.x, uv1.y}, c};
    UIVertex tr{{mx.x, mx.y}, {uv1.x, uv1.y}, c};
    UIVertex br{{mx.x, mn.y}, {uv1.x, uv0.y}, c};
    // Both triangles share the diagonal from bl to tr and wind the same way.
    out.insert(out.end(), {bl, tl, tr, bl, tr, br});
}

void Graphic::AddTriangle(std::vector<UIVertex>& out, const UIVertex& a, const UIVertex& b,
                          const UIVertex& c) {
    out.insert(out.end(), {a, b, c});
}

}  // namespace Engine
