/*
 * Turns the time played into a position within the animation, wrapped or clamped.
 */
#include "Engine/UI/TrackEntry.h"

#include <cmath>

namespace Engine {

float TrackEntry::AnimationTime() const {
    if (duration <= 0) return 0;
    if (loop) return std::fmod(trackTime, duration);
    return trackTime < duration ? trackTime : duration;
}

}  // namespace Engine
