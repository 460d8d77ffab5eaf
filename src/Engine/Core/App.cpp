/*
 * Builds the engine, drives its frame loop and takes it down again. Run repeats Frame, which polls
 * the platform into events_, updates the Time globals, and then passes control through input,
 * components, routines and systems in a fixed order. Systems are called through systemOrder_,
 * which holds raw pointers in creation order to objects owned by systems_. The running App
 * publishes itself in g_current, and g_mainThread holds the thread that built it.
 */
#include "Engine/Core/App.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Input.h"

namespace Engine {
namespace {
App* g_current = nullptr;
// Read from any thread; the default id (no thread) while no App runs.
std::atomic<std::thread::id> g_mainThread{};
}  // namespace

App::App(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {
    assert(!g_current && "only one App at a time");
    g_current = this;
    g_mainThread.store(std::this_thread::get_id());
    Time::Reset();
    Input::Reset();
    Application::isFocused = true;
    routines_ = std::make_unique<RoutineScheduler>();
    scenes_ = std::make_unique<SceneManager>();
}

App::~App() {
    // The quit notice goes out while the world is intact, and objects are destroyed while the
    // routine scheduler and the systems still exist, since code run here may reach both.
    scenes_->BroadcastQuit();
    scenes_->DestroyEverything();
    routines_.reset();
    // Systems go last, newest first: components may have talked to them while being destroyed.
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) {
        // The map is keyed by type, so the owner is found by comparing addresses. Leaving the loop
        // right after the erase matters, because the erased iterator must not be advanced.
        for (auto s = systems_.begin(); s != systems_.end(); ++s)
            if (s->second.get() == *it) {
                systems_.erase(s);
                break;
            }
    }
    systemOrder_.clear();
    scenes_.reset();
    // Cleared only after scenes_ is gone, so teardown code above still finds this App through
    // Current().
    g_current = nullptr;
    g_mainThread.store(std::thread::id{});
}

App& App::Current() {
    assert(g_current && "no App running");
    return *g_current;
}

bool App::Exists() {
    return g_current != nullptr;
}

bool App::IsMainThread() {
    const std::thread::id main = g_mainThread.load();
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

void App::RunSystems(FramePhase p) {
    // Index loop: a system may create another during its phase.
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnPhase(p);
}

void App::HandleEvents() {
    for (const InputEvent& e : events_) {
        switch (e.type) {
            case InputEvent::Type::Focus:
                // Only a change of focus is passed on, so a repeated event with the same flag is
                // dropped. Pause events have no such filter.
                if (focused_ != e.flag) {
                    focused_ = e.flag;
                    Application::isFocused = e.flag;
                    for (auto* s : systemOrder_) s->OnFocus(e.flag);
                    scenes_->BroadcastFocus(e.flag);
                }
                break;
            case InputEvent::Type::Pause:
                scenes_->BroadcastPause(e.flag);
                break;
            case InputEvent::Type::Quit:
                // Only sets the flag: the current frame still runs to its end before Run looks at
                // it.
                quit_ = true;
                break;
            default:
                break;
        }
    }
}

void App::Frame() {
    events_.clear();
    platform_->PollEvents(events_);
    double raw = platform_->NextFrameDelta();
    // Keeps the step between 0 and the maximum: if that is 0.1, a raw delta of 0.5 becomes 0.1 and
    // one of -0.02 becomes 0. Unscaled time sums this capped value too, so after a stall it falls
    // behind realtimeSinceStartup.
    float capped = static_cast<float>(std::min<double>(std::max(raw, 0.0), Time::maximumDeltaTime));
    ++Time::frameCount;
    Time::unscaledDeltaTime = capped;
    Time::deltaTime = capped * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::unscaledTime += capped;
    Time::realtimeSinceStartup = platform_->Now();

    Input::BeginFrame(events_);
    HandleEvents();
    RunSystems(FramePhase::Input);
    scenes_->RunStarts();
    scenes_->RunUpdates();
    RunSystems(FramePhase::Update);
    routines_->RunTimedStep();
    RunSystems(FramePhase::Tweens);
    scenes_->RunLateUpdates();
    RunSystems(FramePhase::LateUpdate);
    RunSystems(FramePhase::Render);
    platform_->Present();
    routines_->RunEndOfFrameStep();
    RunSystems(FramePhase::EndOfFrame);
    scenes_->ProcessDestroys();
    scenes_->ProcessSceneLoads();
}

// A quit already pending on entry gives 0 frames. A limit of 3 returns 3 unless a quit comes
// sooner.
int64_t App::Run(int64_t frames) {
    int64_t n = 0;
    while (!quit_) {
        Frame();
        ++n;
        if (frames > 0 && n >= frames) break;
        // Tested again here so that quitting does not first wait out the frame pacing.
        if (quit_) break;
        platform_->WaitForNextFrame(Application::targetFrameRate);
    }
    return n;
}

}  // namespace Engine
