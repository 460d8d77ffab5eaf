/*
 * Keeps the states of started routines and resumes each when its wait is over. Start and the frame
 * steps go through Resume, and a routine that waits again writes its new condition into its state
 * through Suspend. Stopping just sets a flag; the frame itself is destroyed later by Sweep at the
 * end of a step, when no routine is being resumed.
 */
#include "Engine/Core/RoutineScheduler.h"

#include <algorithm>

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace Engine {

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : routines_) Kill(*s);
    routines_.clear();
}

// The handle is cleared before destroy() because destructors of the frame's locals may run code
// that looks at this state again. The promise also holds a reference to the state, which goes away
// with the frame.
void RoutineScheduler::Kill(RoutineState& s) {
    s.stopped = true;
    s.child.reset();
    if (s.handle) {
        auto h = s.handle;
        s.handle = {};
        h.destroy();
    }
}

// A wait of 0.5 seconds begun at time 10.0 in frame 100 gets wakeTime 10.5 and resumes in the
// first timed step after frame 100 whose time has reached 10.5.
void RoutineScheduler::Suspend(RoutineState& s, RoutineState::Wait w, double seconds,
                               std::function<bool()> until) {
    s.wait = w;
    s.queuedFrame = Time::frameCount;
    if (w == RoutineState::Wait::Seconds) s.wakeTime = Time::time + seconds;
    if (w == RoutineState::Wait::Realtime) s.wakeTime = Time::realtimeSinceStartup + seconds;
    s.until = std::move(until);
}

// With a null owner ownerAlive() is false, so the routine runs up to its first wait and is then
// dropped.
RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
    if (!r.valid()) return {};
    auto h = r.release();
    auto st = h.promise().state;
    st->handle = h;
    st->owner = owner;
    st->ownerLife = owner ? owner->lifeToken() : nullptr;
    routines_.push_back(st);
    Resume(st);
    return RoutineHandle(st);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    s->wait = RoutineState::Wait::Ready;
    s->until = nullptr;
    // Routines can start others while running, so this counts nesting; Sweep does nothing until it
    // is back to 0.
    ++depth_;
    s->handle.resume();
    --depth_;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
    auto s = h.lock();
    if (!s) return;
    // Stopping a routine also stops the child it waits on.
    for (auto c = s; c; c = c->child) c->stopped = true;
}

void RoutineScheduler::StopAll(const Component* owner) {
    for (auto& s : routines_)
        if (s->owner == owner) s->stopped = true;
}

void RoutineScheduler::Sweep() {
    if (depth_ > 0) return;
    // Frames of finished routines are freed here, never inside their own resumption.
    auto dead = [](const std::shared_ptr<RoutineState>& s) {
        bool parentWaits = false;
        if (auto p = s->parent.lock()) parentWaits = !p->done && !p->stopped && p->child == s;
        if (parentWaits && s->done) return false;
        return s->done || s->stopped || !s->ownerAlive();
    };
    std::vector<std::shared_ptr<RoutineState>> keep;
    keep.reserve(routines_.size());
    std::vector<std::shared_ptr<RoutineState>> drop;
    for (auto& s : routines_) (dead(s) ? drop : keep).push_back(s);
    // The new list is in place before frames are destroyed, since destructors in them may start
    // routines and append to it.
    routines_.swap(keep);
    for (auto& s : drop) Kill(*s);
}

void RoutineScheduler::RunTimedStep() {
    // The copy keeps iteration valid while resumed routines add new ones, which are first visited
    // in the next step.
    auto snapshot = routines_;
    for (auto& s : snapshot) {
        if (s->done || s->stopped || !s->handle) continue;
        if (!s->ownerAlive()) {
            s->stopped = true;
            continue;
        }
        bool due = false;
        switch (s->wait) {
            case RoutineState::Wait::Seconds:
                due = s->queuedFrame < Time::frameCount && Time::time >= s->wakeTime;
                break;
            case RoutineState::Wait::Realtime:
                due = s->queuedFrame < Time::frameCount && Time::realtimeSinceStartup >= s->wakeTime;
                break;
            case RoutineState::Wait::NextFrame:
                due = s->queuedFrame < Time::frameCount;
                break;
            case RoutineState::Wait::Until:
                if (s->queuedFrame < Time::frameCount) {
                    try {
                        due = s->until && s->until();
                    } catch (const std::exception& e) {
                        Log::Error("Routine", "wait condition failed: ", e.what());
                        s->stopped = true;
                    }
                }
                break;
            default:
                break;
        }
        if (due && !s->stopped) Resume(s);
    }
    Sweep();
}

void RoutineScheduler::RunEndOfFrameStep() {
    auto snapshot = routines_;
    for (auto& s : snapshot) {
        if (s->done || s->stopped || !s->handle || s->wait != RoutineState::Wait::EndOfFrame) continue;
        if (!s->ownerAlive()) {
            s->stopped = true;
            continue;
        }
        Resume(s);
    }
    Sweep();
}

}  // namespace Engine
