#pragma once
#include <functional>
#include <utility>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Records/RunEvent.h"

class Block;

namespace rhtest {

// Watches the run's landings on their channel like any other listener, through one callback a
// test may replace at any time. Listens from the first Set until the App's objects are gone.
class LandingWatcher {
public:
    void Set(std::function<void(Block* tile, int judgement)> fn) {
        fn_ = std::move(fn);
        if (owner_) return;
        owner_ = Engine::SceneObject::Create("landing watcher")->AddComponent<Owner>();
        LandingBus::AddListener(RunEvent::Landing, owner_,
                                [this](Engine::Component*, Block* const& tile, const int& judgement) {
                                    if (fn_) fn_(tile, judgement);
                                });
    }

private:
    class Owner : public Engine::Component {};
    Engine::Ref<Owner> owner_;
    std::function<void(Block*, int)> fn_;
};

}  // namespace rhtest
