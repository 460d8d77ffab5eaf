#include "Songmaking/Synth/LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ContentTools {
namespace {

// Four-times oversampling filter: a windowed sinc, one phase of kTaps taps per output position.
struct Phases {
    std::array<std::array<double, LoudnessMeter::kTaps>, 4> taps{};
    Phases() {
        const int n = LoudnessMeter::kTaps;
        for (int k = 0; k < 4; ++k) {
            double sum = 0;
            for (int i = 0; i < n; ++i) {
                // Distance from the interpolated point, in input samples.
                const double t = (i - (n / 2 - 1)) - k / 4.0;
                const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
                const double w = 0.5 + 0.5 * std::cos(M_PI * t / (n / 2.0));  // Hann over the span
                taps[k][i] = sinc * w;
                sum += taps[k][i];
            }
            for (int i = 0; i < n; ++i) taps[k][i] /= sum;
        }
    }
};

const Phases& Filter() {
    static const Phases p;
    return p;
}

}  // namespace

double LoudnessMeter::Biquad::Run(int ch, double x) {
    const double y = b0 * x + z1[ch];
    z1[ch] = b1 * x - a1 * y + z2[ch];
    z2[ch] = b2 * x - a2 * y;
    return y;
}

LoudnessMeter::LoudnessMeter(int sampleRate) : sampleRate_(sampleRate) {
    // The K-weighting curve at any rate: a high shelf of about +4 dB above 1.7 kHz and a
    // high-pass at 38 Hz, from their analog prototypes.
    const double sr = sampleRate;
    {
        const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(M_PI * f0 / sr);
        const double vh = std::pow(10.0, g / 20.0), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf_.b0 = (vh + vb * k / q + k * k) / a0;
        shelf_.b1 = 2.0 * (k * k - vh) / a0;
        shelf_.b2 = (vh - vb * k / q + k * k) / a0;
        shelf_.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf_.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / sr);
        const double a0 = 1.0 + k / q + k * k;
        highPass_.b0 = 1.0;
        highPass_.b1 = -2.0;
        highPass_.b2 = 1.0;
        highPass_.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass_.a2 = (1.0 - k / q + k * k) / a0;
    }
    subBlock_ = std::max<size_t>(1, static_cast<size_t>(std::lround(sr * 0.1)));
}

double LoudnessMeter::Interpolate(const float* x, int k) {
    const auto& t = Filter().taps[k];
    double s = 0;
    for (int i = 0; i < kTaps; ++i) s += t[i] * x[i];
    return s;
}

void LoudnessMeter::Add(const float* left, const float* right, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const double l = left[i], r = right[i];
        sumL_ += l * l;
        sumR_ += r * r;
        sumMid_ += 0.25 * (l + r) * (l + r);
        sumSide_ += 0.25 * (l - r) * (l - r);
        const double kl = highPass_.Run(0, shelf_.Run(0, l));
        const double kr = highPass_.Run(1, shelf_.Run(1, r));
        subSum_ += kl * kl + kr * kr;
        if (++inSub_ == subBlock_) {
            subBlocks_.push_back(subSum_ / static_cast<double>(subBlock_));
            subSum_ = 0;
            inSub_ = 0;
        }
        // True peak: the samples themselves, and between them where they come near the peak
        // found so far (an inter-sample peak is never far above its neighbours).
        for (int ch = 0; ch < 2; ++ch) {
            float* h = history_[ch];
            std::copy(h + 1, h + kTaps, h);
            h[kTaps - 1] = static_cast<float>(ch == 0 ? l : r);
            const double a = std::fabs(h[kTaps - 1]);
            samplePeak_ = std::max(samplePeak_, a);
            truePeak_ = std::max(truePeak_, a);
            const double pairMax = std::max(std::fabs(h[kTaps / 2 - 1]), std::fabs(h[kTaps / 2]));
            if (pairMax > 0.6 * truePeak_ && pairMax > 1e-4)
                for (int k = 1; k < 4; ++k) truePeak_ = std::max(truePeak_, std::fabs(Interpolate(h, k)));
        }
    }
    frames_ += frames;
}

double LoudnessMeter::IntegratedLufs() const {
    // 400 ms blocks are four 100 ms ones; a block starts every 100 ms.
    std::vector<double> blocks;
    for (size_t i = 0; i + 4 <= subBlocks_.size(); ++i)
        blocks.push_back((subBlocks_[i] + subBlocks_[i + 1] + subBlocks_[i + 2] + subBlocks_[i + 3]) / 4.0);
    if (blocks.empty() && !subBlocks_.empty()) {
        // Shorter than one block: what there is, as one.
        double s = 0;
        for (double b : subBlocks_) s += b;
        blocks.push_back(s / subBlocks_.size());
    }
    auto lufs = [](double e) { return -0.691 + 10.0 * std::log10(e); };
    double sum = 0;
    size_t n = 0;
    for (double e : blocks)
        if (e > 0 && lufs(e) > -70.0) {
            sum += e;
            ++n;
        }
    if (n == 0) return -INFINITY;
    const double relative = lufs(sum / n) - 10.0;
    sum = 0;
    n = 0;
    for (double e : blocks)
        if (e > 0 && lufs(e) > -70.0 && lufs(e) > relative) {
            sum += e;
            ++n;
        }
    return n ? lufs(sum / n) : -INFINITY;
}

double LoudnessMeter::TruePeakDb() const {
    return truePeak_ > 0 ? 20.0 * std::log10(truePeak_) : -INFINITY;
}

}  // namespace ContentTools
