/*
 * Derives one selection state from the interactable flag, the canvas groups and two pointer flags,
 * and fades the target graphic's tint when that state changes. The pointer handlers that track
 * hover and press just set a flag and call ApplyState, which compares the new state with the one
 * last shown, so Update can poll it each frame without restarting a fade.
 */
#include "Engine/UI/Button.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Graphic.h"

namespace Engine {

void Button::setInteractable(bool i) {
    if (interactable_ == i) return;
    interactable_ = i;
    ApplyState(false);
}

Graphic* Button::targetGraphic() const {
    // Once a target has been set there is no fallback to the button's own graphic, even when the
    // target is null.
    if (targetSet_) return target_.get();
    return GetComponent<Graphic>();
}

void Button::setTargetGraphic(Graphic* g) {
    target_ = Ref<Graphic>(g);
    targetSet_ = true;
    // Forgets the shown state, so the next ApplyState tints the new graphic even if the state is
    // the same.
    shownValid_ = false;
}

bool Button::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

Button::SelectionState Button::currentSelectionState() const {
    // The order is the priority: disabled beats pressed, and a held press stays Pressed after the
    // pointer has left.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Button::ApplyState(bool instant) {
    SelectionState s = currentSelectionState();
    if (shownValid_ && s == shown_ && !instant) return;
    shown_ = s;
    shownValid_ = true;
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic();
    if (!g) return;
    Color c = colors.normalColor;
    switch (s) {
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
        case SelectionState::Normal:
            break;
    }
    g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration, true, true);
}

void Button::OnEnable() {
    ApplyState(true);
}

void Button::OnDisable() {
    // Cleared so that a button enabled again does not come back pressed or highlighted.
    pointerDown_ = pointerInside_ = false;
    shownValid_ = false;
    if (transition == Transition::ColorTint)
        if (Graphic* g = targetGraphic()) g->CrossFadeColor(Color::white(), 0.0f, true, true);
}

void Button::Update() {
    // Canvas groups above can change interactability without telling the button.
    ApplyState(false);
}

void Button::OnPointerDown(PointerEventData&) {
    pointerDown_ = true;
    ApplyState(false);
}

void Button::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    ApplyState(false);
}

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    ApplyState(false);
}

void Button::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    ApplyState(false);
}

}  // namespace Engine
