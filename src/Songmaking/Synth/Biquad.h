#pragma once

namespace ContentTools {

// A second-order filter in transposed direct form II, with the usual audio cookbook designs.
// Coefficients may be changed between samples (for sweeps); the state is kept.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass, Peak, LowShelf, HighShelf };

    Biquad() = default;
    Biquad(Kind kind, double sampleRate, double freq, double q, double gainDb = 0) {
        Set(kind, sampleRate, freq, q, gainDb);
    }

    void Set(Kind kind, double sampleRate, double freq, double q, double gainDb = 0);
    void Reset() { z1_ = z2_ = 0; }

    float Process(float x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }
    // Runs the filter over a block in place.
    void ProcessBlock(float* data, long count) {
        for (long i = 0; i < count; ++i) data[i] = Process(data[i]);
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// A resonant state-variable low-pass (Chamberlin, oversampled twice), cheap to sweep per sample:
// the voice of the bass, plucks and leads.
class SvfLowPass {
public:
    void Reset() { low_ = band_ = 0; }
    // cutoff in Hz, resonance 0 (none) .. ~0.9 (strong)
    float Process(float x, double cutoff, double resonance, double sampleRate);

private:
    double low_ = 0, band_ = 0;
};

}  // namespace ContentTools
