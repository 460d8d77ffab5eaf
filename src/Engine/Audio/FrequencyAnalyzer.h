#pragma once
#include <span>

namespace Engine {

// Windows for spectrum analysis, by the names game code knows them.
enum class FFTWindow { Rectangular, Triangle, Hamming, Hanning, Blackman, BlackmanHarris };

// Magnitude spectrum of a block of samples: bins = samples / 2, bin k at k × rate / samples Hz.
// Scaled by the window's sum, so a sine of amplitude A at a bin's centre reads A / 2 whatever
// the window.
class FrequencyAnalyzer {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;
    static bool ValidBinCount(size_t bins);

    // `samples` holds 2 × out.size() samples, oldest first. False (and `out` zeroed) when the
    // bin count is not a power of two within the limits.
    static bool Compute(std::span<const float> samples, std::span<float> out, FFTWindow window);
    static double Window(FFTWindow window, int n, int size);
};

}  // namespace Engine
