/*
 * Registers a callback on GameSceneBus under a throwaway component, which serves as the key for
 * removing it again when the counter goes out of scope.
 */
#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"

namespace rhtest {

// Counts the posts of one payload-less run event while alive.
class EventCounter {
public:
    explicit EventCounter(GameSceneEvent e) {
        owner_ = Engine::SceneObject::Create("listener")->AddComponent<Listener>();
        GameSceneBus::AddListener(e, owner_, [this](Engine::Component*) { ++count; });
    }
    ~EventCounter() {
        // The callback holds this, so it must leave the bus before count goes away.
        GameSceneBus::RemoveListener(owner_);
        Engine::Destroy(owner_->gameObject());
    }
    int count = 0;

private:
    class Listener : public Engine::Component {};
    Listener* owner_;
};

}  // namespace rhtest
