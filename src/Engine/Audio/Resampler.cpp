#include "Engine/Audio/Resampler.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {
// Modified Bessel function of the first kind, order 0 (the Kaiser window's shape).
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

double CutoffFor(double step) {
    return Resampler::kCutoff / std::clamp(step, 1.0, Resampler::kMaxDecimation);
}
}  // namespace

const std::vector<float>& Resampler::Prototype() {
    static const std::vector<float> table = [] {
        const int n = kZeroCrossings * kTableSteps + 2;
        std::vector<float> t(n, 0.0f);
        const double i0b = BesselI0(kKaiserBeta);
        for (int i = 0; i < n; ++i) {
            double u = static_cast<double>(i) / kTableSteps;  // in zero crossings
            if (u >= kZeroCrossings) break;
            double r = u / kZeroCrossings;
            double w = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / i0b;
            double s = u == 0.0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
            t[i] = static_cast<float>(s * w);
        }
        return t;
    }();
    return table;
}

int Resampler::HalfTaps(double step) {
    return static_cast<int>(std::ceil(kZeroCrossings / CutoffFor(step)));
}

void Resampler::SetStep(double step) {
    if (step == step_ && !bank_.empty()) return;
    step_ = step;
    const std::vector<float>& proto = Prototype();
    const double fc = CutoffFor(step);
    half_ = HalfTaps(step);
    taps_ = 2 * half_;
    const double scale = fc * kTableSteps;
    const double limit = static_cast<double>(kZeroCrossings) * kTableSteps;
    bank_.assign(static_cast<size_t>(kPhases + 1) * taps_, 0.0f);
    std::vector<double> row(taps_);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        double sum = 0.0;
        for (int j = 0; j < taps_; ++j) {
            const double x = (j - half_ + 1) - frac;  // distance of tap j from the centre
            const double t = std::fabs(x) * scale;
            double c = 0.0;
            if (t < limit) {
                const int ti = static_cast<int>(t);
                c = proto[ti] + (proto[ti + 1] - proto[ti]) * (t - ti);
            }
            row[j] = c;
            sum += c;
        }
        // Unity gain at DC for every phase: no ripple as the position slides.
        for (int j = 0; j < taps_; ++j)
            bank_[static_cast<size_t>(p) * taps_ + j] = static_cast<float>(row[j] / sum);
    }
    delta_.assign(static_cast<size_t>(kPhases) * taps_, 0.0f);
    for (int p = 0; p < kPhases; ++p)
        for (int j = 0; j < taps_; ++j)
            delta_[static_cast<size_t>(p) * taps_ + j] =
                bank_[static_cast<size_t>(p + 1) * taps_ + j] - bank_[static_cast<size_t>(p) * taps_ + j];
}

void Resampler::Render(const float* in, int64_t inFrames, double pos, float* out, int count) const {
    const int taps = taps_;
    for (int k = 0; k < count; ++k) {
        const double p = pos + k * step_;
        const double ipd = std::floor(p);
        const double ph = (p - ipd) * kPhases;
        int pi = static_cast<int>(ph);
        if (pi >= kPhases) pi = kPhases - 1;
        const float a = static_cast<float>(ph - pi);
        const float* row = bank_.data() + static_cast<size_t>(pi) * taps;
        const float* drow = delta_.data() + static_cast<size_t>(pi) * taps;
        const int64_t first = static_cast<int64_t>(ipd) - half_ + 1;
        float l = 0.0f, r = 0.0f;
        if (first >= 0 && first + taps <= inFrames) {
            const float* src = in + first * 2;
            for (int j = 0; j < taps; ++j) {
                const float c = row[j] + a * drow[j];
                l += c * src[2 * j];
                r += c * src[2 * j + 1];
            }
        } else {
            for (int j = 0; j < taps; ++j) {
                const int64_t idx = first + j;
                if (idx < 0 || idx >= inFrames) continue;
                const float c = row[j] + a * drow[j];
                l += c * in[2 * idx];
                r += c * in[2 * idx + 1];
            }
        }
        out[2 * k] = l;
        out[2 * k + 1] = r;
    }
}

}  // namespace Engine
