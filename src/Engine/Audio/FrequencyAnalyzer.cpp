/*
 * Turns the newest samples of a block into a magnitude spectrum: window, real FFT, then magnitudes
 * scaled by the window's sum. Analyze first sizes the buffers and plan through Reserve, then looks
 * up the window table. Plans and tables are shared by the whole process behind mutexes and are
 * kept once made, so analysers hold plain pointers to them. The input and output buffers belong to
 * one analyser, so one instance must not run on two threads at once.
 */
#include "Engine/Audio/FrequencyAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Engine {
namespace {
// FFTW's planner is not thread-safe; plans, once made, are (with new-array execution). One plan
// per size for the whole process, never freed.
std::mutex& PlanMutex() {
    static std::mutex m;
    return m;
}

fftwf_plan PlanFor(int size) {
    std::lock_guard lock(PlanMutex());
    static std::map<int, fftwf_plan> plans;
    if (auto it = plans.find(size); it != plans.end()) return it->second;
    // These arrays serve only for planning. FFTW_ESTIMATE does not measure on them, and they can
    // be freed because each execution names its own arrays. Those must have the same alignment,
    // which is why Reserve also uses FFTW's allocators.
    float* in = fftwf_alloc_real(static_cast<size_t>(size));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
    fftwf_plan p = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    plans.emplace(size, p);
    return p;
}
}  // namespace

bool FrequencyAnalyzer::ValidBinCount(size_t bins) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64 and
    // is refused.
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

double FrequencyAnalyzer::Window(FFTWindow window, int n, int size) {
    // Dividing by size - 1 makes the window symmetric, with its last sample equal to its first. A
    // Triangle of size 5 gives 0, 0.5, 1, 0.5, 0.
    const double m = size - 1;
    const double x = 2.0 * M_PI * n / m;
    switch (window) {
        case FFTWindow::Rectangular:
            return 1.0;
        case FFTWindow::Triangle:
            return 1.0 - std::fabs((n - m / 2.0) / (m / 2.0));
        case FFTWindow::Hamming:
            return 0.54 - 0.46 * std::cos(x);
        case FFTWindow::Hanning:
            return 0.5 - 0.5 * std::cos(x);
        case FFTWindow::Blackman:
            return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
        case FFTWindow::BlackmanHarris:
            return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) -
                   0.01168 * std::cos(3.0 * x);
    }
    return 1.0;
}

const FrequencyAnalyzer::WindowTable& FrequencyAnalyzer::Table(FFTWindow window, int size) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::unique_ptr<WindowTable>> tables;
    std::lock_guard lock(mutex);
    auto& slot = tables[{static_cast<int>(window), size}];
    if (!slot) {
        slot = std::make_unique<WindowTable>();
        slot->w.resize(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i) {
            const double w = Window(window, i, size);
            slot->w[static_cast<size_t>(i)] = static_cast<float>(w);
            slot->sum += w;
        }
    }
    // The reference stays good after the lock is released: entries are never erased, and a filled
    // table is not written again.
    return *slot;
}

FrequencyAnalyzer::FrequencyAnalyzer() = default;

FrequencyAnalyzer::~FrequencyAnalyzer() {
    fftwf_free(in_);
    fftwf_free(out_);
}

void FrequencyAnalyzer::Reserve(int size) {
    // Buffers and plan change together, so size_ matching means that all three fit.
    if (size == size_) return;
    fftwf_free(in_);
    fftwf_free(out_);
    in_ = fftwf_alloc_real(static_cast<size_t>(size));
    out_ = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
    plan_ = PlanFor(size);
    size_ = size;
}

bool FrequencyAnalyzer::Analyze(std::span<const float> samples, std::span<float> out, FFTWindow window) {
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t bins = out.size();
    if (!ValidBinCount(bins) || samples.size() < 2 * bins) return false;
    const int n = static_cast<int>(2 * bins);
    Reserve(n);
    // Remembering the last table spares the lock and the map lookup while window and size stay the
    // same.
    if (!table_ || tableWindow_ != window || tableSize_ != n) {
        table_ = &Table(window, n);
        tableWindow_ = window;
        tableSize_ = n;
    }
    const float* w = table_->w.data();
    // With 64 bins and 200 samples, n is 128 and the block starts at sample 72.
    const float* x = samples.data() + (samples.size() - static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) in_[i] = x[i] * w[i];
    auto* spectrum = static_cast<fftwf_complex*>(out_);
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(const_cast<void*>(plan_)), in_, spectrum);
    const float g = table_->sum > 0.0 ? static_cast<float>(1.0 / table_->sum) : 0.0f;
    // The transform yields bins + 1 values. The last, at half the sample rate, is left out.
    for (size_t k = 0; k < bins; ++k) {
        const float re = spectrum[k][0], im = spectrum[k][1];
        out[k] = std::sqrt(re * re + im * im) * g;
    }
    return true;
}

bool FrequencyAnalyzer::Compute(std::span<const float> samples, std::span<float> out, FFTWindow window) {
    // One analyser per thread keeps its buffers between calls and needs no lock.
    thread_local FrequencyAnalyzer analyzer;
    return analyzer.Analyze(samples, out, window);
}

}  // namespace Engine
