/*
 * Computes magnitude spectra with an in-place, iterative transform. The constructor fills the
 * tables; Magnitudes then windows a frame into work_, calls Transform and reads back the lower
 * half. Because work_ is shared between calls, one object can't serve two threads at once.
 */
#include "Songmaking/Analysis/Fft.h"

#include <cmath>

namespace ContentTools {

Fft::Fft(int size) : n_(size), window_(size), twiddle_(size / 2), reversed_(size), work_(size) {
    for (int i = 0; i < n_; ++i) window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / n_));
    for (int i = 0; i < n_ / 2; ++i) twiddle_[i] = std::polar(1.0f, static_cast<float>(-2 * M_PI * i / n_));
    int bits = 0;
    while ((1 << bits) < n_) ++bits;
    for (int i = 0; i < n_; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        // For size 8, index 1 (001) maps to 4 (100).
        reversed_[i] = r;
    }
}

void Fft::Transform(std::vector<std::complex<float>>& x) const {
    // Swapping only when i is the smaller index keeps each pair from being swapped back.
    for (int i = 0; i < n_; ++i)
        if (i < reversed_[i]) std::swap(x[i], x[reversed_[i]]);
    for (int len = 2; len <= n_; len <<= 1) {
        const int half = len / 2, stride = n_ / len;
        for (int i = 0; i < n_; i += len)
            for (int k = 0; k < half; ++k) {
                const std::complex<float> t = twiddle_[k * stride] * x[i + k + half];
                x[i + k + half] = x[i + k] - t;
                x[i + k] += t;
            }
    }
}

void Fft::Magnitudes(const float* frame, std::vector<float>& out) {
    for (int i = 0; i < n_; ++i) work_[i] = {frame[i] * window_[i], 0.0f};
    Transform(work_);
    out.resize(n_ / 2 + 1);
    // Real input makes the upper bins mirror these.
    for (int i = 0; i <= n_ / 2; ++i) out[i] = std::abs(work_[i]);
}

}  // namespace ContentTools
