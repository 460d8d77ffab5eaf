#pragma once
#include <functional>
#include <string>

namespace Engine {

// One animation playing (or waiting to play) on a track of a skeleton's animation state.
class TrackEntry {
public:
    int trackIndex = 0;
    std::string animationName;
    bool loop = false;
    float duration = 0;   // one pass of the animation
    float trackTime = 0;  // seconds since it started
    float delay = 0;      // queued entries: start once the entry before has played this long
    // Called each time the animation reaches its end (every pass when looping).
    std::function<void(TrackEntry&)> Complete;

    // The moment of the animation shown now: looping wraps, a finished one holds its last pose.
    float AnimationTime() const;
    bool IsComplete() const { return trackTime >= duration; }

private:
    friend class SkeletonAnimationState;
    float nextComplete_ = 0;
    bool completed_ = false;
};

}  // namespace Engine
