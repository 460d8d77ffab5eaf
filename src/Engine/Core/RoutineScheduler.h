#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Routine.h"

namespace Engine {

// Owns every running routine of the App and resumes them at their frame steps.
class RoutineScheduler {
public:
    ~RoutineScheduler();

    // Runs the routine at once up to its first wait.
    RoutineHandle Start(Component* owner, Routine r);
    void Stop(const RoutineHandle& h);
    void StopAll(const Component* owner);

    // Frame steps: time, next-frame and predicate waits; then end-of-frame waits.
    void RunTimedStep();
    void RunEndOfFrameStep();
    size_t count() const { return routines_.size(); }

    // Called by awaiters: the routine state is now suspended on a wait.
    static void Suspend(RoutineState& s, RoutineState::Wait w, double seconds, std::function<bool()> until);
    void Adopt(std::shared_ptr<RoutineState> s) { routines_.push_back(std::move(s)); }

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    static void Kill(RoutineState& s);
    void Sweep();
    std::vector<std::shared_ptr<RoutineState>> routines_;
    int depth_ = 0;
};

}  // namespace Engine
