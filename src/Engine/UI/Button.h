#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {

class Graphic;

// State colours of a button; the target graphic's tint fades to the current one.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

// A clickable element: onClick runs when a press is released over it without turning into a
// drag, while it is interactable (and every canvas group above allows interaction).
class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

    UIEvent<> onClick;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    bool interactable() const { return interactable_; }
    void setInteractable(bool i);
    // The graphic tinted by state; defaults to the graphic on the button's object.
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g);

    // Interactable here and allowed by the canvas groups above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

private:
    void ApplyState(bool instant);

    bool interactable_ = true;
    Ref<Graphic> target_;
    bool targetSet_ = false;
    bool pointerDown_ = false;
    bool pointerInside_ = false;
    SelectionState shown_ = SelectionState::Normal;
    bool shownValid_ = false;
};

}  // namespace Engine
