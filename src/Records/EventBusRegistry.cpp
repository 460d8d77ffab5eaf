#include "Records/EventBusRegistry.h"

#include <string>

#include "Engine/Core/App.h"
#include "Engine/Core/SceneManager.h"

namespace {
struct State {
    std::vector<EventBusRegistry::Purge> purges;
    std::weak_ptr<void> subscription;
};
State& S() {
    // Lives as long as the buses do: for the whole process.
    static State* s = new State();
    return *s;
}
}  // namespace

void EventBusRegistry::Register(Purge purge) {
    auto& p = S().purges;
    for (auto q : p)
        if (q == purge) return;
    p.push_back(purge);
}

void EventBusRegistry::EnsureSubscribed() {
    auto& s = S();
    if (!s.subscription.expired() || !Engine::App::Exists()) return;
    auto token = std::make_shared<int>(0);
    s.subscription = token;
    Engine::SceneManager::AddSceneUnloadedListener([token](const std::string&) { PurgeAll(); });
}

void EventBusRegistry::PurgeAll() {
    auto& p = S().purges;
    // By index: a purge never registers a bus, but stay safe if one ever does.
    for (size_t i = 0; i < p.size(); ++i) p[i]();
}

bool EventBusRegistry::subscribed() {
    return !S().subscription.expired();
}

size_t EventBusRegistry::busCount() {
    return S().purges.size();
}
