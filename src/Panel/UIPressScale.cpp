/*
 * Scales an element down on a press and back to 1 on release. tween_ holds the latest scaling,
 * which the next one kills before it starts, so two never pull at the same scale. pressed_ records
 * that a press was accepted.
 */
#include "Panel/UIPressScale.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Button.h"
#include "Panel/UIStyle.h"

// An element without a Button can always be pressed.
bool UIPressScale::CanPress() const {
    auto* button = gameObject()->GetComponent<Engine::Button>();
    return !button || button->IsInteractable();
}

void UIPressScale::To(float scale, float seconds, bool spring) {
    if (tween_) tween_->Kill();
    auto t = Engine::Tween::DOScale(transform(), scale, seconds)->SetUpdate(true);
    t->SetEase(spring ? Engine::Ease::OutBack : Engine::Ease::OutQuad);
    tween_ = t;
}

void UIPressScale::OnPointerDown(Engine::PointerEventData&) {
    if (!CanPress()) return;
    pressed_ = true;
    To(pressedScale > 0 ? pressedScale : UIStyle::kPressScale, UIStyle::kPressSeconds, false);
}

void UIPressScale::OnPointerUp(Engine::PointerEventData&) {
    // CanPress is not asked again here, so a button that stopped being interactable while held
    // still springs back.
    if (!pressed_) return;
    pressed_ = false;
    To(1.0f, UIStyle::kReleaseSeconds, true);
}

void UIPressScale::OnDisable() {
    // A button hidden mid-press comes back at its full size.
    if (tween_) tween_->Kill();
    tween_.reset();
    if (pressed_) transform()->setLocalScale({1, 1, 1});
    pressed_ = false;
}
