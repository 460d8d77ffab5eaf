/*
 * Shows a particle burst under the finger or the mouse while no run is playing. Start makes one
 * hidden burst as a child of this object, Update looks for a new press each frame and hands it to
 * ShowAt, and ShowAt moves and restarts that same burst, so a quick second press cuts the first
 * one short.
 */
#include "Run/TouchEffect.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Input.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"
#include "Run/GameManager.h"

void TouchEffect::Start() {
    if (!onTouchEff || touchEff) return;
    Engine::SceneObject* o = Engine::Resources::Instantiate(kClickTemplate, transform());
    if (!o) {
        Engine::Log::Warning("TouchEffect", "click burst template missing: ", kClickTemplate);
        return;
    }
    o->SetActive(false);
    touchEff = o;
}

void TouchEffect::Update() {
    bool began = false;
    Engine::Vector2 point;
    for (int i = 0; i < Engine::Input::touchCount(); ++i) {
        Engine::Touch t = Engine::Input::GetTouch(i);
        if (t.phase == Engine::TouchPhase::Began) {
            began = true;
            point = t.position;
            break;
        }
    }
    // The mouse counts only when no touch began this frame, so a press reported as both gives one
    // burst.
    if (!began && Engine::Input::GetMouseButtonDown(0)) {
        began = true;
        point = Engine::Input::mousePosition();
    }
    if (began) ShowAt(point);
}

bool TouchEffect::ShowAt(Engine::Vector2 screenPoint) {
    GameManager* gm = GameManager::Instance();
    if (!touchEff || !gm || gm->IsPlay) return false;
    Engine::SceneObject* fx = touchEff.get();
    fx->SetActive(true);
    fx->transform()->SetAsLastSibling();
    if (auto* ps = fx->GetComponent<Engine::ParticleSystem>()) {
        ps->Simulate(0.0f);
        ps->Play();
    }
    // Without a RectTransform the raw screen point serves as the local position; without a Canvas
    // on this object the conversion gets a null camera.
    Engine::Vector2 local = screenPoint;
    if (auto* rect = dynamic_cast<Engine::RectTransform*>(transform())) {
        auto* canvas = GetComponent<Engine::Canvas>();
        const Engine::Camera* cam = canvas ? canvas->worldCamera() : nullptr;
        Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local);
    }
    fx->transform()->setLocalPosition({local.x, local.y, 0});
    return true;
}
