#pragma once
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Engine/Core/Log.h"

// One event of an ad SDK object (loaded, closed, ...). SDKs raise their events on threads of
// their own while the game attaches and detaches handlers on the main thread, so the list is
// guarded; handlers run outside the lock, in the order attached. A handler that throws is logged
// and the others still run.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Remove.
    int Add(Handler h) {
        std::lock_guard lock(mutex_);
        handlers_.push_back({++lastId_, std::move(h)});
        return lastId_;
    }
    void Remove(int id) {
        std::lock_guard lock(mutex_);
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == id) {
                handlers_.erase(it);
                return;
            }
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

    void Invoke(Args... args) const {
        std::vector<std::pair<int, Handler>> current;
        {
            std::lock_guard lock(mutex_);
            current = handlers_;
        }
        for (auto& [id, h] : current) {
            if (!h) continue;
            try {
                h(args...);
            } catch (const std::exception& e) {
                Engine::Log::Error("Ads", "ad event handler failed: ", e.what());
            } catch (...) {
                Engine::Log::Error("Ads", "ad event handler failed");
            }
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};
