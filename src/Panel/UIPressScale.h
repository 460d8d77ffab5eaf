#pragma once
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/UI/EventInterfaces.h"

namespace Engine {
class Tween;
}

// The style's press feedback: the element shrinks while a finger holds it and springs back when
// it lets go, in real time (a paused game's buttons still answer). A button made by UIButtons
// has one; put one on any other tappable element to make it feel the same. It stays still while
// the element's button is not interactable.
class UIPressScale : public Engine::Component,
                     public Engine::IPointerDownHandler,
                     public Engine::IPointerUpHandler {
public:
    float pressedScale = 0;  // 0: the style's UIStyle::kPressScale

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnDisable() override;

    bool pressed() const { return pressed_; }

private:
    bool CanPress() const;
    void To(float scale, float seconds, bool spring);

    std::shared_ptr<Engine::Tween> tween_;
    bool pressed_ = false;
};
