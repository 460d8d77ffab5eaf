#pragma once
#include <map>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Platform/InputEvent.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RaycastResult.h"

namespace Engine {

// Turns the frame's pointer events into interface events: App::Current().GetSystem<EventSystem>().
//
// At the Input phase, before any Update, each pointer event in arrival order is raycast to the
// topmost interface element (the last drawn under the point that catches rays and whose
// canvas groups let rays through), and delivered:
//   down   -> OnPointerDown to the first handler from the element up; that object (or the first
//             click handler) is the press; the first drag handler up is the drag target and gets
//             OnInitializePotentialDrag.
//   move   -> enter/exit as the element under the pointer changes; once the pointer has moved
//             pixelDragThreshold pixels from where it was pressed, OnBeginDrag, then OnDrag on
//             every move. A drag that starts on another object than the press cancels the
//             click (the press gets OnPointerUp at once).
//   up     -> OnPointerUp to the press, OnPointerClick when released over the same click
//             handler and no drag cancelled it, OnEndDrag when dragging.
// The mouse is pointer 0 and acts as a finger (it also hovers); touches keep their own ids.
class EventSystem : public EngineSystem {
public:
    int pixelDragThreshold = 10;
    bool sendPointerEvents = true;

    void OnPhase(FramePhase phase) override;

    // Handles one pointer event now (what the Input phase does for each of the frame's events).
    void ProcessEvent(const InputEvent& e);
    // Elements under a screen point, topmost first.
    void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out) const;
    // Whether a pointer is over an element that catches rays.
    bool IsPointerOverGameObject(int pointerId = 0) const;
    // A pointer's state, or null when the event system has not seen it (or a finger was lifted).
    const PointerEventData* GetPointer(int pointerId) const;

private:
    void PointerDown(PointerEventData& d, Vector2 pos);
    void PointerMove(PointerEventData& d, Vector2 pos);
    void PointerUp(PointerEventData& d, Vector2 pos);
    void ProcessDrag(PointerEventData& d);
    void HandleEnterExit(PointerEventData& d, SceneObject* target);
    RaycastResult RaycastTop(Vector2 pos) const;

    std::map<int, PointerEventData> pointers_;
    mutable std::vector<RaycastResult> scratch_;
};

}  // namespace Engine
