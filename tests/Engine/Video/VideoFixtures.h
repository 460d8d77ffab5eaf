#pragma once
#include <cstdint>
#include <string>

#include "Engine/Math/Color.h"

namespace VideoTest {

// A clip of known content: picture k shows FrameColour(k) over its top half and black below,
// at kFps; the sound is a 440 Hz tone at half scale on both channels.
struct ClipSpec {
    int width = 96;
    int height = 64;
    int fps = 10;
    int frames = 20;
    double audioSeconds = 2.0;  // 0: no sound track
};
constexpr int kToneHz = 440;
constexpr float kToneLevel = 0.5f;

Engine::Color FrameColour(int k);
// Writes the clip; fails the test (and returns false) when it cannot.
bool WriteClip(const std::string& path, const ClipSpec& spec = {});
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

}  // namespace VideoTest
