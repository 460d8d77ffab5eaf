#pragma once
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "Engine/Core/Log.h"

namespace Engine {

// A list of listeners an interface element calls (a button's click, a scroll view's move).
// A listener that throws is logged and the others still run.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener l) {
        listeners_.push_back({++lastId_, std::move(l)});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) {
        // A copy: listeners may add or remove listeners while being called.
        auto current = listeners_;
        for (auto& [id, fn] : current) {
            if (!fn) continue;
            try {
                fn(args...);
            } catch (const std::exception& e) {
                Log::Error("UI", "event listener failed: ", e.what());
            } catch (...) {
                Log::Error("UI", "event listener failed");
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
};

}  // namespace Engine
