#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/EventInterfaces.h"

namespace Engine {
class Camera;
class Transform;
}  // namespace Engine

// Turns the player's finger into the ball's sideways position. Lives on a full-screen element of
// the in-run interface: beginning a drag starts (or resumes) the run, dragging moves the ball by
// the finger's horizontal movement (relative, so a new drag never makes the ball jump), and
// lifting the finger pauses a new player's first runs. The ball's x is set here and nowhere else.
class TouchLogic : public Engine::Component,
                   public Engine::IBeginDragHandler,
                   public Engine::IDragHandler,
                   public Engine::IEndDragHandler {
public:
    static constexpr float kHalfTrack = 0.7f;  // the outer columns stand at +-0.6
    static constexpr float kBaseGain = 0.5f;

    float touchPoint = 0.0f;
    Engine::Ref<Engine::Camera> uiCamera;
    Engine::Ref<Engine::Transform> canvas;
    bool isReborn = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    // The same steps for a pointer at a screen position (what the handlers call).
    void BeginDragAt(Engine::Vector2 screen);
    void DragTo(Engine::Vector2 screen);
    void EndDrag();

    // World x of a screen position as the interface camera sees it (depth 0). Without a camera
    // the screen is taken as 720 reference units across, 100 to a world unit.
    float WorldX(Engine::Vector2 screen) const;
};
