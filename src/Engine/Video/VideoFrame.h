#pragma once
#include <cstdint>
#include <vector>

namespace Engine {

// One decoded picture of a video: RGBA8, bottom row first (the layout of Texture), and the
// time in seconds from the start of the video at which it is shown.
struct VideoFrame {
    double time = 0.0;
    std::vector<uint8_t> rgba;
};

}  // namespace Engine
