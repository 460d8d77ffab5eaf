#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Platform/Platform.h"

namespace Engine {

// Points in the frame where engine systems (tweens, audio, rendering, the interface's event
// system, web request delivery) do their work.
enum class FramePhase { Input, Update, Tweens, LateUpdate, Render, EndOfFrame };

class App;

// A subsystem of the engine that lives as long as the App and works at frame phases.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnPhase(FramePhase /*phase*/) {}
    virtual void OnFocus(bool /*focused*/) {}
};

// The running engine: platform, object world, routines, systems and the frame loop.
//
// Frame order (fixed):
//   1. platform events -> Input, focus/pause notifications       [systems: Input]
//   2. Start of components that have not started
//   3. Update                                                    [systems: Update]
//   4. routines waiting on time, next frame or a condition
//   5. tweens                                                    [systems: Tweens]
//   6. LateUpdate                                                [systems: LateUpdate]
//   7. render                                                    [systems: Render]
//   8. end-of-frame routines                                     [systems: EndOfFrame]
//   9. deferred destroys
//  10. scene activation and scene-unloaded notifications
class App {
public:
    explicit App(std::unique_ptr<Platform> platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App& Current();
    static bool Exists();
    // True on the thread that created the running App, the one that runs its frames (also true
    // when no App runs). Work from other threads must be handed over before it touches the world.
    static bool IsMainThread();

    void Frame();
    // Runs frames until quit, or `frames` frames when positive. Returns frames run.
    int64_t Run(int64_t frames = -1);
    void RequestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    Platform& platform() { return *platform_; }
    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return *routines_; }

    // An engine system, created on first use and kept for the App's life.
    template <class T>
    T& GetSystem() {
        auto it = systems_.find(typeid(T));
        if (it != systems_.end()) return static_cast<T&>(*it->second);
        auto sys = std::make_unique<T>();
        T& ref = *sys;
        systemOrder_.push_back(sys.get());
        systems_.emplace(typeid(T), std::move(sys));
        return ref;
    }
    template <class T>
    T* FindSystem() {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    void RunSystems(FramePhase p);
    void HandleEvents();

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    std::vector<InputEvent> events_;
    bool quit_ = false;
    bool focused_ = true;
};

}  // namespace Engine
