#include "Songmaking/Synth/StreamLimiter.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Synth/LoudnessMeter.h"

namespace ContentTools {

StreamLimiter::StreamLimiter(int sampleRate, double ceiling, double lookAheadSeconds, double releaseSeconds)
    : ceiling_(ceiling),
      lookAhead_(std::max<size_t>(1, static_cast<size_t>(lookAheadSeconds * sampleRate))),
      att_(std::exp(-1.0 / (lookAheadSeconds * sampleRate / 3.0))),
      rel_(std::exp(-1.0 / (releaseSeconds * sampleRate))) {}

void StreamLimiter::Push(float l, float r, std::vector<float>& outLeft, std::vector<float>& outRight) {
    // The peak around this sample, between samples too: the interpolated values that lie between
    // this sample's neighbours are laid on the one of the pair that comes later.
    double peak = std::max(std::fabs(l), std::fabs(r));
    const int n = LoudnessMeter::kTaps;
    for (int ch = 0; ch < 2; ++ch) {
        float* h = hist_[ch];
        std::copy(h + 1, h + n, h);
        h[n - 1] = ch == 0 ? l : r;
        const double pair = std::max(std::fabs(h[n / 2 - 1]), std::fabs(h[n / 2]));
        if (pair > 0.5 * ceiling_)
            for (int k = 1; k < 4; ++k) peak = std::max(peak, std::fabs(LoudnessMeter::Interpolate(h, k)));
    }
    // The interpolation looks n/2 samples ahead, so the value it finds belongs a little earlier;
    // the look-ahead is longer than that, and the minimum below covers the whole window.
    const float need = static_cast<float>(peak > ceiling_ ? ceiling_ / peak : 1.0);
    l_.push_back(l);
    r_.push_back(r);
    need_.push_back(need);
    while (!min_.empty() && min_.back().second >= need) min_.pop_back();
    min_.push_back({pushed_, need});
    ++pushed_;
    if (pushed_ > lookAhead_) Emit(outLeft, outRight);
}

void StreamLimiter::Emit(std::vector<float>& outLeft, std::vector<float>& outRight) {
    // The sample leaving now is `emitted_`; the look-ahead window is [emitted_, emitted_ + la].
    while (!min_.empty() && min_.front().first < emitted_) min_.pop_front();
    const double target = min_.empty() ? 1.0 : min_.front().second;
    g_ = target < g_ ? att_ * g_ + (1 - att_) * target : rel_ * g_ + (1 - rel_) * target;
    // The smoothing never lets a peak through: at most what this sample and the inter-sample
    // peaks beside it need (those are known a few samples after it arrived).
    double local = 1.0;
    for (size_t k = 0; k < need_.size() && k <= static_cast<size_t>(LoudnessMeter::kTaps / 2 + 1); ++k)
        local = std::min(local, static_cast<double>(need_[k]));
    const double applied = std::min(g_, local);
    outLeft.push_back(static_cast<float>(l_.front() * applied));
    outRight.push_back(static_cast<float>(r_.front() * applied));
    l_.pop_front();
    r_.pop_front();
    need_.pop_front();
    ++emitted_;
}

void StreamLimiter::Process(const float* left, const float* right, size_t frames, double gain,
                            std::vector<float>& outLeft, std::vector<float>& outRight) {
    for (size_t i = 0; i < frames; ++i)
        Push(static_cast<float>(left[i] * gain), static_cast<float>(right[i] * gain), outLeft, outRight);
}

void StreamLimiter::Flush(std::vector<float>& outLeft, std::vector<float>& outRight) {
    // Silence pushes the last samples out through the look-ahead.
    const size_t end = pushed_;
    while (emitted_ < end) Push(0.0f, 0.0f, outLeft, outRight);
    // Emitting stops with the song's last sample: the silence pushed in stays behind.
    l_.clear();
    r_.clear();
    need_.clear();
    min_.clear();
    emitted_ = pushed_;
}

}  // namespace ContentTools
