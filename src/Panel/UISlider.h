#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {
class RectTransform;
}

// A slider set by touching or dragging along its track: a value from 0 (left end) to 1 (right
// end), shown by a fill from the left and a knob at the value.
//
// A touch tells `onBeginDrag` and every movement after it `onDrag`, each with the value under the
// finger, so a screen can apply rules of its own (ignore small steps, say). With `followPointer`
// (the default) the slider also takes that value itself and tells `onValueChanged` when it
// changed. setValue from code tells no one.
class UISlider : public Engine::Component,
                 public Engine::IPointerDownHandler,
                 public Engine::IInitializePotentialDragHandler,
                 public Engine::IDragHandler {
public:
    Engine::Ref<Engine::RectTransform> track;  // the value runs along its width
    Engine::Ref<Engine::RectTransform> fill;   // right edge follows the value
    Engine::Ref<Engine::RectTransform> knob;   // a child of the track; its anchors move to the value
    bool followPointer = true;
    Engine::UIEvent<float> onBeginDrag;
    Engine::UIEvent<float> onDrag;
    Engine::UIEvent<float> onValueChanged;

    float value() const { return value_; }
    // Where the last touch or movement was, screen pixels.
    Engine::Vector2 pointerPosition() const { return pointer_; }
    void setValue(float v);
    // The value under a screen point (clamped to the track's ends).
    float ValueAt(Engine::Vector2 screenPoint) const;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;

private:
    void FromPointer(Engine::Vector2 screenPoint, bool begin);
    float value_ = 0;
    Engine::Vector2 pointer_;
};
