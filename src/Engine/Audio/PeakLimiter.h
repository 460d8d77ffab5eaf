#pragma once

namespace Engine {

// Keeps the sum of many sources inside full scale without hard clipping: when a frame would go
// over, the gain drops at once to just fit it; it holds while the signal keeps coming near full
// scale (so a loud steady tone is scaled, not reshaped), then recovers at a steady rate in dB.
// Below full scale it does nothing at all (gain exactly 1), so quiet mixes pass bit for bit.
class PeakLimiter {
public:
    static constexpr double kHoldSeconds = 0.05;         // longer than one cycle of the lowest bass
    static constexpr double kReleaseDbPerSecond = 40.0;  // -24 dB back to 0 dB in 0.6 s
    static constexpr double kNearFullScale = 0.97;       // peaks above this (after gain) renew the hold

    // Limits interleaved stereo in place. Non-finite samples become silence.
    void Process(float* stereo, int frames, int rate);
    double gain() const { return gain_; }
    void Reset() {
        gain_ = 1.0;
        hold_ = 0;
    }

private:
    double gain_ = 1.0;
    int hold_ = 0;
};

}  // namespace Engine
