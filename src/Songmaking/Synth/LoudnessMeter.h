#pragma once
#include <cstddef>
#include <vector>

namespace ContentTools {

// Loudness as EBU R128 / ITU-R BS.1770 measure it: K-weighted mean square over 400 ms blocks
// every 100 ms, gated at -70 LUFS and then 10 LU under the mean of what passed, and the true
// peak from four-times oversampling. Fed a block at a time, so a long song is measured without
// being held; what it keeps is one number per 100 ms.
class LoudnessMeter {
public:
    explicit LoudnessMeter(int sampleRate);

    void Add(const float* left, const float* right, size_t frames);

    // Integrated loudness in LUFS; -inf when no block passes the gates (silence).
    double IntegratedLufs() const;
    // The highest true peak so far, linear (1.0 is full scale), and in dBTP.
    double TruePeak() const { return truePeak_; }
    double TruePeakDb() const;
    double SamplePeak() const { return samplePeak_; }
    // Mean square of each channel and of their sum and difference, over the whole song: how the
    // two channels relate (one inverted, one silent).
    double MeanSquareLeft() const { return frames_ ? sumL_ / frames_ : 0; }
    double MeanSquareRight() const { return frames_ ? sumR_ / frames_ : 0; }
    double MeanSquareMid() const { return frames_ ? sumMid_ / frames_ : 0; }
    double MeanSquareSide() const { return frames_ ? sumSide_ / frames_ : 0; }
    size_t frames() const { return frames_; }

    // The interpolated value between two samples that four-times oversampling would give at
    // phase k/4 (k = 1..3), from the samples around: x[0..kTaps) with the pair in the middle.
    static constexpr int kTaps = 12;
    static double Interpolate(const float* x, int k);

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        double Run(int ch, double x);
    };
    int sampleRate_;
    Biquad shelf_{}, highPass_{};
    size_t subBlock_;  // 100 ms in frames
    size_t inSub_ = 0;
    double subSum_ = 0;
    std::vector<double> subBlocks_;  // K-weighted energy of every 100 ms, both channels summed
    float history_[2][kTaps] = {};
    double truePeak_ = 0, samplePeak_ = 0;
    double sumL_ = 0, sumR_ = 0, sumMid_ = 0, sumSide_ = 0;
    size_t frames_ = 0;
};

}  // namespace ContentTools
