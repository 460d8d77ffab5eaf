#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Audio/AudioBackend.h"

namespace Engine {

// No sound card: each frame the audio system pulls exactly the frame's time worth of mixed audio
// and throws it away (or hands it to a tap), so every playing source advances as it would on a
// device. Its clock is the sample count: virtual time headless, frame time when standing in for
// a lost device.
class NullAudioBackend : public AudioBackend {
public:
    static constexpr int kDefaultRate = 44100;
    static constexpr int kBlockFrames = 1024;

    explicit NullAudioBackend(int rate = kDefaultRate);

    const char* name() const override { return "null"; }
    bool Start(RenderFn render) override;
    void Stop() override { render_ = nullptr; }
    int sampleRate() const override { return rate_; }
    int bufferFrames() const override { return kBlockFrames; }
    double outputLatency() const override { return 0.0; }
    double Now() const override { return static_cast<double>(pulledFrames_) / rate_; }
    bool framePulled() const override { return true; }
    // Renders round((accumulated seconds) × rate) frames minus those already rendered.
    void Pull(double seconds) override;

    int64_t pulledFrames() const { return pulledFrames_; }
    // Sees every block of mixed output (tests listen here).
    std::function<void(const float* stereo, int frames)> tap;

private:
    int rate_;
    double seconds_ = 0.0;
    int64_t pulledFrames_ = 0;
    RenderFn render_;
    std::vector<float> block_;
};

}  // namespace Engine
