#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Math/Color.h"

namespace Engine {

// RGBA8 pixels read back from the screen, bottom row first (screen coordinates).
struct PixelBuffer {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // Origin bottom-left; outside the image reads as transparent black.
    Color GetPixel(int x, int y) const;
    // Writes a PNG (top row first, as viewers expect). False, with a log line, on failure.
    bool WritePng(const std::string& path) const;
};

}  // namespace Engine
