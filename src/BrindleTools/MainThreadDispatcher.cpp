#include "BrindleTools/MainThreadDispatcher.h"

#include <atomic>
#include <exception>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"

namespace BrindleTools {
namespace {
// A failing action ends itself only: the rest of the frame's actions still run, whatever it threw.
void RunGuarded(const std::function<void()>& a) {
    try {
        a();
    } catch (const std::exception& e) {
        Engine::Log::Error("Dispatcher", "queued action failed: ", e.what());
    } catch (...) {
        Engine::Log::Error("Dispatcher", "queued action failed with a non-standard exception");
    }
}
// Game time as the worker threads may read it: the last frame's clock.
std::atomic<double> g_gameTime{0.0};
}  // namespace

void MainThreadDispatcher::Initialize() {
    // An App is recreated by tests; a dispatcher of a finished App counts as gone.
    if (initialized && _current) return;
    auto* go = Engine::SceneObject::Create("MainThreadDispatcher");
    Engine::DontDestroyOnLoad(go);
    _current = go->AddComponent<MainThreadDispatcher>();
    initialized = true;
}

void MainThreadDispatcher::QueueOnMainThread(std::function<void()> action, float time) {
    if (!action) return;
    if (time == 0.0f) {
        std::lock_guard lock(actionsLock_);
        _actions.push_back(std::move(action));
    } else {
        float at = static_cast<float>(g_gameTime.load() + time);
        std::lock_guard lock(delayedLock_);
        _delayed.push_back({at, std::move(action)});
    }
}

void MainThreadDispatcher::Update() {
    g_gameTime.store(Engine::Time::time);
    {
        std::lock_guard lock(actionsLock_);
        _currentActions.swap(_actions);
        _actions.clear();
    }
    for (auto& a : _currentActions) RunGuarded(a);
    _currentActions.clear();

    float now = static_cast<float>(Engine::Time::time);
    {
        std::lock_guard lock(delayedLock_);
        for (auto it = _delayed.begin(); it != _delayed.end();) {
            if (it->time <= now) {
                _currentDelayed.push_back(std::move(*it));
                it = _delayed.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& d : _currentDelayed) RunGuarded(d.action);
    _currentDelayed.clear();
}

void MainThreadDispatcher::OnDestroy() {
    if (_current.raw() == this) {
        initialized = false;
        g_gameTime.store(0.0);
        std::lock_guard a(actionsLock_);
        std::lock_guard d(delayedLock_);
        _actions.clear();
        _delayed.clear();
    }
}

}  // namespace BrindleTools
