#pragma once
#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/Core/Object.h"

namespace Engine {

class Component;
class RoutineScheduler;

// Shared bookkeeping of one running routine. The scheduler holds it; handles observe it weakly.
struct RoutineState {
    enum class Wait { Ready, Seconds, Realtime, NextFrame, EndOfFrame, Until, Child };
    std::coroutine_handle<> handle;
    Component* owner = nullptr;
    std::shared_ptr<LifeToken> ownerLife;
    Wait wait = Wait::Ready;
    double wakeTime = 0;
    int64_t queuedFrame = 0;
    std::function<bool()> until;
    std::weak_ptr<RoutineState> parent;
    std::shared_ptr<RoutineState> child;
    bool done = false;
    bool stopped = false;
    bool ownerAlive() const { return ownerLife && ownerLife->alive; }
};

// A timed routine (C++20 coroutine). Create by calling a function returning Routine, then hand it
// to Component::StartRoutine, or co_await it from another routine to run it to completion.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a routine runs it as a child with the same owner; the parent resumes when it ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        std::coroutine_handle<> await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

private:
    Handle handle_;
};

// Weak handle to a started routine, for StopRoutine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->done && !s->stopped;
    }
    std::shared_ptr<RoutineState> lock() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

namespace detail {
struct StateAwaiter {
    RoutineState::Wait wait;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Scaled time; a wait of 0 still lasts until the next frame.
inline detail::StateAwaiter WaitForSeconds(float s) {
    return {RoutineState::Wait::Seconds, s, {}};
}
inline detail::StateAwaiter WaitForSecondsRealtime(float s) {
    return {RoutineState::Wait::Realtime, s, {}};
}
inline detail::StateAwaiter NextFrame() {
    return {RoutineState::Wait::NextFrame, 0, {}};
}
inline detail::StateAwaiter EndOfFrame() {
    return {RoutineState::Wait::EndOfFrame, 0, {}};
}
// Checked once per frame in the routine step, starting with the next frame.
inline detail::StateAwaiter WaitUntil(std::function<bool()> pred) {
    return {RoutineState::Wait::Until, 0, std::move(pred)};
}
inline detail::StateAwaiter WaitWhile(std::function<bool()> pred) {
    return {RoutineState::Wait::Until, 0, [p = std::move(pred)] { return !p(); }};
}

// Anything that finishes later: scene loads, web requests, file loads.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const { return done_; }
    virtual float progress() const { return done_ ? 1.0f : progress_; }
    void setProgress(float p) { progress_ = p; }
    // Marks completion and runs the completion callbacks once.
    void Complete();
    void OnCompleted(std::function<void()> cb);

protected:
    bool done_ = false;
    float progress_ = 0.0f;
    std::vector<std::function<void()>> completed_;
};

template <class T>
requires std::derived_from<T, AsyncOperation>
struct AsyncAwaiter {
    std::shared_ptr<T> op;
    bool await_ready() const { return !op || op->isDone(); }
    void await_suspend(Routine::Handle h) {
        std::shared_ptr<T> o = op;
        detail::StateAwaiter{RoutineState::Wait::Until, 0, [o] { return o->isDone(); }}.await_suspend(h);
    }
    std::shared_ptr<T> await_resume() const { return op; }
};

template <class T>
requires std::derived_from<T, AsyncOperation> AsyncAwaiter<T>
operator co_await(std::shared_ptr<T> op) {
    return AsyncAwaiter<T>{std::move(op)};
}

}  // namespace Engine
