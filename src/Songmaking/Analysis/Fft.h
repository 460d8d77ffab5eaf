#pragma once
#include <complex>
#include <vector>

namespace ContentTools {

// A radix-2 FFT of one size, its twiddles and window computed once, for short-time spectra.
class Fft {
public:
    // `size` must be a power of two.
    explicit Fft(int size);
    int size() const { return n_; }
    // Magnitudes of bins 0 .. size/2 of a Hann-windowed frame of `size` samples.
    void Magnitudes(const float* frame, std::vector<float>& out);

private:
    void Transform(std::vector<std::complex<float>>& x) const;
    int n_;
    std::vector<float> window_;
    std::vector<std::complex<float>> twiddle_;
    std::vector<int> reversed_;
    std::vector<std::complex<float>> work_;
};

}  // namespace ContentTools
