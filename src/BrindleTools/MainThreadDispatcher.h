#pragma once
#include <functional>
#include <mutex>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace BrindleTools {

// Hands work from other threads (ad SDK callbacks) to the main thread. Each list has its own
// lock, held only while it is changed or copied; the actions run outside the locks.
class MainThreadDispatcher : public Engine::Component {
public:
    struct DelayedQueueItem {
        float time;  // game time at which to run
        std::function<void()> action;
    };

    // Once per app run: creates the dispatcher's scene object.
    static void Initialize();
    static MainThreadDispatcher* Current() { return _current.get(); }
    // Safe from any thread. A time of 0 runs on the next frame; otherwise after that much game time.
    static void QueueOnMainThread(std::function<void()> action, float time = 0.0f);

    void Update() override;
    void OnDestroy() override;

private:
    static inline Engine::Ref<MainThreadDispatcher> _current;
    static inline std::mutex actionsLock_;
    static inline std::mutex delayedLock_;
    static inline std::vector<std::function<void()>> _actions;
    static inline std::vector<DelayedQueueItem> _delayed;
    static inline bool initialized = false;
    std::vector<std::function<void()>> _currentActions;
    std::vector<DelayedQueueItem> _currentDelayed;
};

}  // namespace BrindleTools
