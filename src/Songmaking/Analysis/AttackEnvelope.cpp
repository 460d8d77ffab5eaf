/*
 * Turns a stereo buffer into one rise value per short frame, then answers how strong the attack is
 * at a given millisecond. Of makes the single pass over the audio, filling rise_, hopMs_ and
 * reference_ together. StrengthAt only reads them, going from time to frames through FrameAt, so
 * the three must come from the same pass.
 */
#include "Songmaking/Analysis/AttackEnvelope.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Analysis/Fft.h"

namespace ContentTools {
namespace {

constexpr int kFrame = 512;
constexpr int kHop = 128;

}  // namespace

AttackEnvelope AttackEnvelope::Of(const StereoBuffer& audio) {
    AttackEnvelope env;
    const bool halve = audio.sampleRate >= 44100;
    const double rate = halve ? audio.sampleRate / 2.0 : audio.sampleRate;
    env.hopMs_ = kHop * 1000.0 / rate;
    std::vector<float> mono;
    mono.reserve(audio.frames() / (halve ? 2 : 1) + 1);
    if (halve) {
        for (size_t i = 0; i + 1 < audio.frames(); i += 2)
            mono.push_back(0.25f * (audio.left[i] + audio.right[i] + audio.left[i + 1] + audio.right[i + 1]));
    } else {
        for (size_t i = 0; i < audio.frames(); ++i) mono.push_back(0.5f * (audio.left[i] + audio.right[i]));
    }
    // Too short for one frame: rise_ stays empty and StrengthAt answers 0. Without this exit the
    // unsigned subtraction below would wrap.
    if (mono.size() < kFrame) return env;
    Fft fft(kFrame);
    const size_t frames = (mono.size() - kFrame) / kHop + 1;
    const int bins = kFrame / 2 + 1;
    std::vector<std::vector<float>> logMag(3, std::vector<float>(bins, 0.0f));
    std::vector<float> mags;
    env.rise_.assign(frames, 0.0f);
    for (size_t f = 0; f < frames; ++f) {
        fft.Magnitudes(mono.data() + f * kHop, mags);
        auto& now = logMag[f % 3];
        for (int k = 0; k < bins; ++k) now[k] = std::log1p(100.0f * mags[k]);
        if (f < 2) continue;
        // The three buffers form a ring: frame 5 writes slot 2 and reads slot 0, which frame 3
        // filled.
        const auto& before = logMag[(f + 1) % 3];  // two frames back
        double sum = 0;
        for (int k = 1; k < bins - 1; ++k) {
            const float ref = std::max({before[k - 1], before[k], before[k + 1]});
            if (now[k] > ref) sum += now[k] - ref;
        }
        env.rise_[f] = static_cast<float>(sum);
    }
    std::vector<float> sorted = env.rise_;
    // With 200 frames this is index 190; it stays below the size for any non-empty list.
    const size_t k = sorted.size() * 95 / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k), sorted.end());
    env.reference_ = std::max(1e-6, static_cast<double>(sorted[k]));
    return env;
}

// At a 22050 Hz rate, 100 ms is sample 2205, so (2205 - 256) / 128 = 15.2 gives frame 15. Early
// moments give negative results, so callers clamp.
long long AttackEnvelope::FrameAt(double ms) const {
    // The frame whose centre is nearest to the moment.
    return std::llround((ms * 128.0 / hopMs_ - 256.0) / 128.0);
}

double AttackEnvelope::StrengthAt(double ms) const {
    if (rise_.empty()) return 0;
    const long long n = static_cast<long long>(rise_.size());
    const long long from = std::clamp(FrameAt(ms - 10.0), 0LL, n - 1),
                    to = std::clamp(FrameAt(ms + 25.0), 0LL, n - 1);
    float peak = 0;
    for (long long f = from; f <= to; ++f) peak = std::max(peak, rise_[static_cast<size_t>(f)]);
    const long long a = std::clamp(FrameAt(ms - 300.0), 0LL, n - 1),
                    b = std::clamp(FrameAt(ms + 300.0), 0LL, n - 1);
    std::vector<float> around(rise_.begin() + a, rise_.begin() + b + 1);
    std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2), around.end());
    const double bed = around[around.size() / 2];
    return std::max(0.0, (peak - bed) / reference_);
}

}  // namespace ContentTools
