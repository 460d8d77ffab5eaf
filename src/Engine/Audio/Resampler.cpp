/*
 * Resamples in two stages: a costly one that builds filter banks and a cheap one that applies
 * them. One windowed-sinc table, made on first use, is stretched to the cutoff a step needs and
 * sampled at evenly spaced fractional offsets. SetStep picks up the finished bank and must run
 * before Render, which reads the bank without checking for it. Finished banks are immutable and
 * shared by pointer, so one dropped from the cache lives on while a resampler still holds it.
 */
#include "Engine/Audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Engine {
namespace {
// Modified Bessel function of the first kind, order 0 (the Kaiser window's shape).
double BesselI0(double x) {
    // Power series: each term is the previous one times (x / 2k)², and the sum ends once a term no
    // longer matters at double precision.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

// Relative to the input's Nyquist frequency: any step up to 1 gives 0.92, step 2 gives 0.46, and
// from step 8 on it stays at 0.115.
double CutoffFor(double step) {
    return Resampler::kCutoff / std::clamp(step, 1.0, Resampler::kMaxDecimation);
}
}  // namespace

const std::vector<float>& Resampler::Prototype() {
    static const std::vector<float> table = [] {
        // The spare entries stay zero, so interpolation may read one past the last nonzero entry
        // without a bounds check.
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

// Step 1 needs ceil(16 / 0.92) = 18 taps a side, step 2 needs 35.
int Resampler::HalfTaps(double step) {
    return static_cast<int>(std::ceil(kZeroCrossings / CutoffFor(step)));
}

std::shared_ptr<const Resampler::Bank> Resampler::BankFor(double step) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const Bank>> kept;  // newest last
    constexpr size_t kKept = 8;
    {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i]->step == step) {
                auto b = kept[i];
                // Moving a hit to the back makes the front entry the least recently used, which is
                // the one dropped when the cache is full.
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                kept.push_back(b);
                return b;
            }
    }
    // Built outside the lock, so other threads can fetch their banks meanwhile.
    auto bank = std::make_shared<Bank>();
    bank->step = step;
    const std::vector<float>& proto = Prototype();
    const double fc = CutoffFor(step);
    const int half = HalfTaps(step), taps = 2 * half;
    bank->half = half;
    bank->taps = taps;
    const double scale = fc * kTableSteps;
    const double limit = static_cast<double>(kZeroCrossings) * kTableSteps;
    // One row more than there are phases, because the last phase also needs a following row to
    // take differences from.
    std::vector<float> plain(static_cast<size_t>(kPhases + 1) * taps, 0.0f);
    std::vector<double> row(taps);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        double sum = 0.0;
        for (int j = 0; j < taps; ++j) {
            const double x = (j - half + 1) - frac;  // distance of tap j from the centre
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
        for (int j = 0; j < taps; ++j)
            plain[static_cast<size_t>(p) * taps + j] = static_cast<float>(row[j] / sum);
    }
    bank->rows.assign(static_cast<size_t>(kPhases) * 2 * taps, 0.0f);
    for (int p = 0; p < kPhases; ++p) {
        float* r = bank->rows.data() + static_cast<size_t>(p) * 2 * taps;
        const float* a = plain.data() + static_cast<size_t>(p) * taps;
        const float* b = a + taps;
        for (int j = 0; j < taps; ++j) {
            r[j] = a[j];
            r[taps + j] = b[j] - a[j];
        }
    }
    std::lock_guard lock(mutex);
    kept.push_back(bank);
    if (kept.size() > kKept) kept.erase(kept.begin());
    return bank;
}

void Resampler::SetStep(double step) {
    if (step == step_ && bank_) return;
    bank_ = BankFor(step);
    step_ = step;
    half_ = bank_->half;
    taps_ = bank_->taps;
}

void Resampler::Render(const float* in, int64_t inFrames, double pos, float* out, int count) const {
    const int taps = taps_;
    const float* rows = bank_->rows.data();
    for (int k = 0; k < count; ++k) {
        const double p = pos + k * step_;
        const double ipd = std::floor(p);
        const double ph = (p - ipd) * kPhases;
        int pi = static_cast<int>(ph);
        // For a position a hair below a whole number the subtraction can round to 1, giving phase
        // 256. Staying on row 255 with a blend of 1 yields the same filter without reading past
        // the bank.
        if (pi >= kPhases) pi = kPhases - 1;
        const float a = static_cast<float>(ph - pi);
        const float* row = rows + static_cast<size_t>(pi) * 2 * taps;
        const float* drow = row + taps;
        // Lines tap half − 1 up with the whole input frame: at position 0 with 18 taps a side,
        // first is −17 and tap 17 reads frame 0.
        const int64_t first = static_cast<int64_t>(ipd) - half_ + 1;
        float l = 0.0f, r = 0.0f;
        // When the whole kernel lies inside the buffer the per-tap bounds test is skipped; near
        // the edges the other branch leaves out the missing frames.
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
