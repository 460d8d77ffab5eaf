#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Audio/AudioBackend.h"

namespace AudioTest {

// Interleaved tone: channel c plays freq × (c + 1) at `amp`, so channels can be told apart.
std::vector<float> Tone(double freq, double amp, int rate, int channels, int64_t frames);
// A ramp that names each frame: sample of frame i on channel c = ((i × 7 + c × 3) % 2000 − 1000) / 1000.
std::vector<float> Ramp(int channels, int64_t frames);
float RampValue(int64_t frame, int channel);

enum class WavKind { U8, S16, S24, S32, F32, F64, Extensible16 };
std::string MakeWav(const std::vector<float>& interleaved, int channels, int rate,
                    WavKind kind = WavKind::S16);
// MP3 by LAME, CBR, with the LAME tag that states encoder delay and padding (gapless decode).
std::string MakeMp3(const std::vector<float>& interleaved, int channels, int rate, int kbps = 192);

void WriteFile(const std::string& path, const std::string& bytes);

// Best-fit amplitude and residual of `x` against a sine of known frequency (phase free).
struct SineFit {
    double amplitude = 0, residualRms = 0;
};
SineFit FitSine(const std::vector<float>& x, double freq, int rate);

// A sound device driven by hand: the test sets its clock and asks it to render blocks.
class FakeDevice : public Engine::AudioBackend {
public:
    explicit FakeDevice(int rate = 48000, int frames = 256, double latency = 0.0107)
        : rate_(rate), frames_(frames), latency_(latency) {}
    const char* name() const override { return "fake"; }
    bool Start(RenderFn render) override {
        if (failStart) return false;
        render_ = std::move(render);
        return true;
    }
    void Stop() override { render_ = nullptr; }
    int sampleRate() const override { return rate_; }
    int bufferFrames() const override { return frames_; }
    double outputLatency() const override { return latency_; }
    double Now() const override { return now; }
    bool lost() const override { return isLost; }

    // Renders a block stamped with the current clock; returns it.
    const std::vector<float>& Render(int frames) {
        block_.assign(static_cast<size_t>(frames) * 2, 0.0f);
        if (render_) render_(block_.data(), frames, rate_, now);
        return block_;
    }

    double now = 0.0;
    bool isLost = false;
    bool failStart = false;

private:
    int rate_, frames_;
    double latency_;
    RenderFn render_;
    std::vector<float> block_;
};

}  // namespace AudioTest
