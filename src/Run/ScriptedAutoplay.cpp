/*
 * Keeps an autopilot on the run while a static switch is on. SetOn stores the switch and, on its
 * first call, creates one lasting component whose Update looks for a run each frame and adopts or
 * creates a pilot. Switching off removes the pilots found in both scenes and releases the pointer.
 */
#include "Run/ScriptedAutoplay.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Script/ScriptInput.h"
#include "Engine/UI/EventSystem.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"

namespace {
constexpr const char* kLog = "ScriptedAutoplay";

void Collect(Engine::Transform* t, std::vector<AutoPilot*>& out) {
    for (AutoPilot* p : t->gameObject()->GetComponents<AutoPilot>()) out.push_back(p);
    for (Engine::Transform* c : t->children()) Collect(c, out);
}

std::vector<AutoPilot*> Pilots() {
    std::vector<AutoPilot*> out;
    for (Engine::Scene* s :
         {&Engine::SceneManager::GetActiveScene(), &Engine::SceneManager::PersistentScene()})
        for (Engine::Transform* root : s->rootTransforms()) Collect(root, out);
    return out;
}
}  // namespace

void ScriptedAutoplay::SetOn(bool on) {
    on_ = on;
    if (!current_) {
        Engine::SceneObject* go = Engine::SceneObject::Create("ScriptedAutoplay");
        // Has to outlive scene changes, since its Update is what equips later runs.
        Engine::DontDestroyOnLoad(go);
        current_ = Engine::Ref<ScriptedAutoplay>(go->AddComponent<ScriptedAutoplay>());
    }
    if (!on) TakeOff();
    Engine::Log::Info(kLog, "autoplay ", on ? "on" : "off");
}

void ScriptedAutoplay::TakeOff() {
    for (AutoPilot* p : Pilots()) {
        p->setEnabled(false);  // no more input from it this frame either
        Engine::Destroy(p->gameObject());
    }
    if (current_) current_->pilot_.reset();
    // Its finger may be down: lift it where it is, as the player's hand leaving the screen.
    auto& events = Engine::App::Current().GetSystem<Engine::EventSystem>();
    // The up event is sent only while the pointer is down, so a release never arrives without a
    // press.
    if (const Engine::PointerEventData* d = events.GetPointer(Engine::ScriptInput::kPointerId);
        d && d->pressed()) {
        Engine::InputEvent up;
        up.type = Engine::InputEvent::Type::PointerUp;
        up.pointerId = Engine::ScriptInput::kPointerId;
        up.position = d->position;
        Engine::App::Current().platform().Inject(up);
    }
}

void ScriptedAutoplay::Update() {
    // Once a pilot is held, the search through both scene trees is skipped.
    if (!on_ || pilot_) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const auto pilots = Pilots();
    if (!pilots.empty()) {
        // A pilot already present, such as one from --autoplay, is adopted so that two don't steer
        // the same ball.
        pilot_ = Engine::Ref<AutoPilot>(pilots.front());
        return;
    }
    // A new run gets its own: the pilot lives and dies with the run's scene.
    Engine::SceneObject* go = Engine::SceneObject::Create("AutoPilot");
    pilot_ = Engine::Ref<AutoPilot>(go->AddComponent<AutoPilot>());
}
