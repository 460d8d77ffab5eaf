#pragma once
#include <cstdint>
#include <functional>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

// One registration on an event bus: the owning component and its callback. The owner may be
// destroyed while the record exists; a destroyed owner tests false and is never called.
template <class... Params>
struct ListenerInfo {
    // (sender) on a payload-less bus, (sender, payload...) on a payload bus.
    using Action = std::function<void(Engine::Component* sender, const Params&... param)>;

    Engine::Ref<Engine::Component> owner;
    Action action;
    // Registration serial, so a walk can tell a record removed under it from an identical one.
    uint64_t id = 0;
};
