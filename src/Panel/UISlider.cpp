/*
 * Turns pointer positions into a value along the track and moves the fill and knob to it. Presses
 * and drags both end in FromPointer, which asks ValueAt for the value, tells the begin or drag
 * event, and only then stores the value if the slider follows the pointer.
 */
#include "Panel/UISlider.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/SceneObject.h"
#include "Engine/Render/RenderView.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"

void UISlider::setValue(float v) {
    value_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    if (Engine::RectTransform* f = fill.get()) f->setAnchorMax({value_, f->anchorMax().y});
    if (Engine::RectTransform* k = knob.get()) {
        k->setAnchorMin({value_, k->anchorMin().y});
        k->setAnchorMax({value_, k->anchorMax().y});
    }
}

// With no track, no width or a point that cannot be mapped, the answer is the current value, so
// the slider stays where it is.
float UISlider::ValueAt(Engine::Vector2 screenPoint) const {
    Engine::RectTransform* t = track.get();
    if (!t) return value_;
    Engine::RenderView view;
    Engine::Canvas* canvas = gameObject()->GetComponentInParent<Engine::Canvas>();
    const bool hasView = canvas && canvas->GetCameraView(view);
    Engine::Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(t, screenPoint,
                                                                          hasView ? &view : nullptr, local))
        return value_;
    const Engine::Rect r = t->rect();
    if (!(r.width > 0)) return value_;
    // r.x is the left edge in the track's own space: a track 400 wide with r.x = -200 and a touch
    // at local x 100 gives 300 / 400 = 0.75.
    return std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f);
}

void UISlider::FromPointer(Engine::Vector2 screenPoint, bool begin) {
    pointer_ = screenPoint;
    const float v = ValueAt(screenPoint);
    (begin ? onBeginDrag : onDrag).Invoke(v);
    if (!followPointer) return;
    // Compared before setValue overwrites value_, but after the event, so a handler that calls
    // setValue changes what counts as a change.
    const bool changed = v != value_;
    setValue(v);
    if (changed) onValueChanged.Invoke(value_);
}

void UISlider::OnPointerDown(Engine::PointerEventData& e) {
    FromPointer(e.position, true);
}

void UISlider::OnInitializePotentialDrag(Engine::PointerEventData& e) {
    // Drags start as soon as the finger moves: a slider has no click to protect.
    e.useDragThreshold = false;
}

void UISlider::OnDrag(Engine::PointerEventData& e) {
    FromPointer(e.position, false);
}
