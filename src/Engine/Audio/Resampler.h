#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

// Band-limited interpolation of stereo frames with a Kaiser-windowed sinc. The kernel narrows
// with the step when playing fast (pitch above 1 or a lower output rate) so nothing folds back
// below the output's Nyquist frequency. About 70 dB of stopband, flat to 92% of Nyquist.
//
// For a given step the kernel is laid out as a bank of kPhases sub-filters (each normalised to
// unity gain at DC); a fractional position blends the two nearest, so each output sample costs
// a few multiply-adds per tap. Banks are shared by every resampler at the same step (sound effects
// all play at the device's rate), so a block of many voices reads one bank from cache, not one
// each; each row keeps its taps and their differences to the next row side by side.
class Resampler {
public:
    static constexpr int kZeroCrossings = 16;
    static constexpr int kTableSteps = 512;  // prototype kernel entries per zero crossing
    static constexpr int kPhases = 256;      // sub-filters per input frame
    static constexpr double kCutoff = 0.92;  // of the lower Nyquist frequency
    static constexpr double kKaiserBeta = 7.0;
    // Beyond this speed-up the kernel stops widening (cost) and lets some aliasing through.
    static constexpr double kMaxDecimation = 8.0;

    // Taps on each side of the centre for a step of `step` input frames per output frame.
    static int HalfTaps(double step);

    // Builds the bank for a step (input frames per output frame); nothing to do if unchanged.
    void SetStep(double step);
    double step() const { return step_; }

    // Writes `count` stereo frames to `out`. Output frame k is centred at input position
    // pos + k × step, where positions index the stereo frames of `in` (inFrames of them);
    // frames outside the buffer count as silence.
    void Render(const float* in, int64_t inFrames, double pos, float* out, int count) const;

    struct Bank {
        double step = 0.0;
        int half = 0;
        int taps = 0;
        std::vector<float> rows;  // kPhases rows of 2 × taps: the row's taps, then row p + 1 minus row p
    };
    // The bank for a step, made once and kept for the few steps in use.
    static std::shared_ptr<const Bank> BankFor(double step);

private:
    static const std::vector<float>& Prototype();
    double step_ = 0.0;
    int half_ = 0;
    int taps_ = 0;
    std::shared_ptr<const Bank> bank_;
};

}  // namespace Engine
