#pragma once
#include <span>
#include <vector>

namespace Engine {

// Windows for spectrum analysis, by the names game code knows them.
enum class FFTWindow { Rectangular, Triangle, Hamming, Hanning, Blackman, BlackmanHarris };

// Magnitude spectrum of a block of samples: bins = samples / 2, bin k at k × rate / samples Hz.
// Scaled by the window's sum, so a sine of amplitude A at a bin's centre reads A / 2 whatever
// the window.
//
// The transform is FFTW's real-input FFT in single precision (it measured 7 to 100 times faster
// than the alternatives; see docs/benchmarks.md). Window tables are computed once per size and
// kind for the whole process; an analyser keeps its own aligned buffers, so a call allocates
// nothing once it has seen its size.
class FrequencyAnalyzer {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;
    static bool ValidBinCount(size_t bins);

    FrequencyAnalyzer();
    ~FrequencyAnalyzer();
    FrequencyAnalyzer(const FrequencyAnalyzer&) = delete;
    FrequencyAnalyzer& operator=(const FrequencyAnalyzer&) = delete;

    // `samples` holds at least 2 × out.size() samples; the newest 2 × out.size() are analysed.
    // False (and `out` zeroed) when the bin count is not a power of two within the limits.
    bool Analyze(std::span<const float> samples, std::span<float> out, FFTWindow window);
    // The same through an analyser of the calling thread.
    static bool Compute(std::span<const float> samples, std::span<float> out, FFTWindow window);

    static double Window(FFTWindow window, int n, int size);
    // The window's coefficients for a block of `size` samples and their sum, made once.
    struct WindowTable {
        std::vector<float> w;
        double sum = 0.0;
    };
    static const WindowTable& Table(FFTWindow window, int size);

private:
    void Reserve(int size);
    int size_ = 0;
    float* in_ = nullptr;  // FFTW-aligned
    void* out_ = nullptr;  // fftwf_complex[size / 2 + 1]
    const void* plan_ = nullptr;
    const WindowTable* table_ = nullptr;
    FFTWindow tableWindow_ = FFTWindow::Rectangular;
    int tableSize_ = 0;
};

}  // namespace Engine
