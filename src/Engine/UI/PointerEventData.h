#pragma once
#include <vector>

#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/RaycastResult.h"

namespace Engine {

// One pointer (the mouse, id 0, or a finger) as the event system tracks it between events.
// Handlers receive it with every pointer event.
class PointerEventData {
public:
    int pointerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 delta;          // movement since the previous event of this pointer
    Vector2 pressPosition;  // where the current press began
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;  // unscaled time of the last click
    // The platform's clock when the device saw the current event (InputEvent::time); negative
    // when the platform does not say.
    double eventTime = -1.0;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // What the pointer is over, what received the press, and what receives the drag.
    SceneObject* pointerEnter() const { return pointerEnter_.get(); }
    SceneObject* pointerPress() const { return pointerPress_.get(); }
    SceneObject* rawPointerPress() const { return rawPointerPress_.get(); }
    SceneObject* pointerDrag() const { return pointerDrag_.get(); }
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }

    bool pressed() const { return pressed_; }
    // Handlers may mark an event used; nothing in the engine reads it beyond the call.
    void Use() { used_ = true; }
    bool used() const { return used_; }

private:
    friend class EventSystem;
    Ref<SceneObject> pointerEnter_;
    Ref<SceneObject> pointerPress_;
    Ref<SceneObject> rawPointerPress_;
    Ref<SceneObject> pointerDrag_;
    Ref<SceneObject> lastPress_;
    std::vector<Ref<SceneObject>>
        hovered_;  // pointerEnter and its ancestors that got an enter, deepest first
    bool pressed_ = false;
    bool used_ = false;
};

}  // namespace Engine
