#include "Engine/Audio/FrequencyAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace Engine {

bool FrequencyAnalyzer::ValidBinCount(size_t bins) {
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

double FrequencyAnalyzer::Window(FFTWindow window, int n, int size) {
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

bool FrequencyAnalyzer::Compute(std::span<const float> samples, std::span<float> out, FFTWindow window) {
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t bins = out.size();
    if (!ValidBinCount(bins) || samples.size() < 2 * bins) return false;
    const int n = static_cast<int>(2 * bins);
    std::vector<std::complex<double>> a(n);
    double wsum = 0.0;
    for (int i = 0; i < n; ++i) {
        double w = Window(window, i, n);
        wsum += w;
        a[i] = samples[samples.size() - n + i] * w;
    }
    // Iterative radix-2 FFT.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / len;
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (int i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (int k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    const double g = wsum > 0.0 ? 1.0 / wsum : 0.0;
    for (size_t k = 0; k < bins; ++k) out[k] = static_cast<float>(std::abs(a[k]) * g);
    return true;
}

}  // namespace Engine
