/*
 * Links coroutine frames to the shared state that the scheduler keeps for them. Awaiting a child
 * routine registers its state and jumps straight into its frame; when that frame ends, control
 * jumps back to the parent if it still waits. Other waits record their condition through
 * RoutineScheduler::Suspend and leave the resumption to the frame steps.
 */
#include "Engine/Core/Routine.h"

#include <exception>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RoutineScheduler.h"

namespace Engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // A routine that was never started owns its frame.
    if (handle_) handle_.destroy();
}

void Routine::promise_type::unhandled_exception() {
    // An error inside a routine ends that routine only.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine", "routine ended by error: ", e.what());
    } catch (...) {
        Log::Error("Routine", "routine ended by unknown error");
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& st = *h.promise().state;
    st.done = true;
    if (auto parent = st.parent.lock()) {
        // The pointer test confirms that the parent waits on this very child. Resetting child
        // drops one reference, yet st stays valid because the promise holds another.
        if (!parent->stopped && !parent->done && parent->ownerAlive() && parent->child.get() == &st) {
            parent->child.reset();
            parent->wait = RoutineState::Wait::Ready;
            return parent->handle;
        }
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
    auto ps = parent.promise().state;
    auto cs = child.promise().state;
    cs->handle = child;
    cs->owner = ps->owner;
    cs->ownerLife = ps->ownerLife;
    cs->parent = ps;
    ps->child = cs;
    ps->wait = RoutineState::Wait::Child;
    App::Current().routines().Adopt(cs);
    // From here the frame is reached through cs->handle, and the scheduler destroys it.
    child = {};
    return cs->handle;
}

void detail::StateAwaiter::await_suspend(Routine::Handle h) {
    RoutineScheduler::Suspend(*h.promise().state, wait, seconds, std::move(until));
}

void AsyncOperation::Complete() {
    if (done_) return;
    done_ = true;
    progress_ = 1.0f;
    // done_ is already set, so a callback that registers another one has it run at once instead of
    // growing the list being walked.
    auto cbs = std::move(completed_);
    completed_.clear();
    for (auto& cb : cbs) cb();
}

void AsyncOperation::OnCompleted(std::function<void()> cb) {
    if (done_) {
        cb();
        return;
    }
    completed_.push_back(std::move(cb));
}

}  // namespace Engine
