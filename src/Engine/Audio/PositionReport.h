#pragma once
#include <cstdint>

namespace Engine {

// Where a source's playback stood at a known moment of the audio backend's clock. The mixer
// writes one at every render; game-side state changes (play, pause, stop, seek) write one at once.
struct PositionReport {
    uint64_t generation = 0;    // changes on play, pause, unpause, stop, seek, the end of the clip
    double position = 0.0;      // clip frames since playback started, loops unwrapped
    double clipPosition = 0.0;  // the same position within the clip
    double time = 0.0;          // backend clock at the start of the render that began at `position`
    double rate = 0.0;          // clip frames per second of backend clock while playing (frequency × pitch)
    double span = 0.0;          // seconds of output that render produced from `position` on
    bool advancing = false;     // written by a render while playing; false: the position holds
    int frequency = 0;
    int64_t length = 0;  // clip length in frames
    bool loop = false;
};

}  // namespace Engine
