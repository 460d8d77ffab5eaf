/*
 * Steers the ball by horizontal finger movement and posts the notice that starts a run. The drag
 * handlers pass screen positions to BeginDragAt, DragTo and EndDrag, which share touchPoint, the
 * world x of the finger at the last step; BeginDragAt must set it before DragTo can measure a
 * movement. An accepted revive sets isReborn, which goes out with the next start notice and is
 * then cleared.
 */
#include "Run/TouchLogic.h"

#include <algorithm>

#include "Engine/Core/App.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/PointerEventData.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/RunEvent.h"
#include "Run/Ball.h"
#include "Run/GameManager.h"

void TouchLogic::Awake() {
    GameSceneFlagBus::AddListener(GameSceneEvent::Resurrect, Engine::Ref<Engine::Component>(this),
                                  [this](Engine::Component*, const bool& accepted) {
                                      if (accepted) isReborn = true;
                                  });
}

void TouchLogic::Start() {
    Engine::Scene& scene = Engine::SceneManager::GetActiveScene();
    if (!uiCamera)
        if (Engine::SceneObject* o = scene.Find("UICamera")) uiCamera = o->GetComponent<Engine::Camera>();
    if (!canvas)
        if (Engine::SceneObject* o = scene.Find("Canvas")) canvas = o->transform();
}

void TouchLogic::OnDestroy() {
    // Drops the listener, whose lambda holds a bare pointer to this object.
    GameSceneFlagBus::RemoveListener(Engine::Ref<Engine::Component>(this));
}

float TouchLogic::WorldX(Engine::Vector2 screen) const {
    if (Engine::Camera* cam = uiCamera.get()) return cam->ScreenToWorldPoint({screen.x, screen.y, 0.0f}).x;
    const int width = Engine::App::Current().platform().screenWidth();
    // A screen 1080 pixels wide gives a scale of 720 / 1080, so x = 540 becomes 360 reference
    // units and 3.6 world units.
    const float scale = width > 0 ? 720.0f / static_cast<float>(width) : 1.0f;
    return screen.x * scale / 100.0f;
}

void TouchLogic::BeginDragAt(Engine::Vector2 screen) {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->isReplay) return;  // a replay steers by its recording alone
    touchPoint = WorldX(screen);
    if (gm && !gm->IsPlay && gm->IsCanTouch) {
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, this, isReborn);
        isReborn = false;
    }
}

void TouchLogic::DragTo(Engine::Vector2 screen) {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isReplay || !gm->IsPlay || !gm->IsCanTouch || !gm->BallObj) return;
    const float w = WorldX(screen);
    // With a sensitivity of 0 the ball moves half as far as the finger, with 1 exactly as far.
    const float step = (w - touchPoint) * kBaseGain * (1.0f + PlayerLocalData::Sensitivity());
    Engine::Transform* ball = gm->BallObj->transform();
    Engine::Vector3 p = ball->localPosition();
    p.x = std::clamp(p.x + step, -kHalfTrack, kHalfTrack);
    ball->setLocalPosition(p);
    // Stored even when the clamp held the ball back, so a finger that turns round at the edge
    // moves the ball at once.
    touchPoint = w;
    SteeringBus::PostNotification(RunEvent::Steered, this, p.x);
}

void TouchLogic::EndDrag() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->isReplay) return;
    if (gm && PlayerLocalData::IsFirstPlay() && gm->IsPlay) gm->FirstPlayPause();
    touchPoint = 0.0f;
}

void TouchLogic::OnBeginDrag(Engine::PointerEventData& eventData) {
    BeginDragAt(eventData.position);
}

void TouchLogic::OnDrag(Engine::PointerEventData& eventData) {
    DragTo(eventData.position);
}

void TouchLogic::OnEndDrag(Engine::PointerEventData&) {
    EndDrag();
}
