/*
 * Finishes a stereo mix in place: Process cleans the low end, evens out the level, then raises or
 * lowers the whole song to the target loudness under a peak ceiling. LoudestRmsDb supplies the
 * level from which the compressor's threshold is derived, and Limit runs after each loudness gain,
 * since that gain can push peaks over the ceiling. Fade is separate from this chain and is applied
 * by the caller. All of them work on the whole song at once, as the limiter and the loudness
 * measurement need to see it complete.
 */
#include "Songmaking/Synth/Mastering.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Songmaking/Synth/Biquad.h"
#include "Songmaking/Synth/LoudnessMeter.h"

namespace ContentTools {

// The high-pass runs first, so that energy below the music affects neither the compressor's
// threshold nor the measured loudness.
void Mastering::Process(StereoBuffer& buf, const Settings& s) {
    const int sr = buf.sampleRate;
    Biquad hl(Biquad::Kind::HighPass, sr, 28, 0.7), hr(Biquad::Kind::HighPass, sr, 28, 0.7);
    hl.ProcessBlock(buf.left.data(), static_cast<long>(buf.frames()));
    hr.ProcessBlock(buf.right.data(), static_cast<long>(buf.frames()));

    // Glue: 2:1 above a threshold set from the material, slow enough to keep the punch.
    const double loud = LoudestRmsDb(buf, 10.0);
    // The threshold sits 3 dB over the loudest ten seconds. For silence the level is -inf and the
    // threshold 0, which the envelope never exceeds, so the gain stays 1.
    const double threshold = std::pow(10.0, (loud + 3.0) / 20.0);
    const double att = std::exp(-1.0 / (0.01 * sr)), rel = std::exp(-1.0 / (0.2 * sr));
    double env = 0;
    for (size_t i = 0; i < buf.frames(); ++i) {
        // The louder channel drives one gain for both, so compression does not shift the stereo
        // image.
        const double x = std::max(std::fabs(buf.left[i]), std::fabs(buf.right[i]));
        // The envelope rises with a 10 ms time constant and falls with a 200 ms one.
        env = x > env ? att * env + (1 - att) * x : rel * env + (1 - rel) * x;
        double g = 1.0;
        // The exponent -0.5 gives the 2:1 ratio: an envelope at twice the threshold (6 dB over)
        // gets a gain of 0.707, leaving it 3 dB over.
        if (env > threshold) g = std::pow(env / threshold, -0.5);
        buf.left[i] = static_cast<float>(buf.left[i] * g);
        buf.right[i] = static_cast<float>(buf.right[i] * g);
    }

    // To the catalogue's loudness (EBU R128), then the limiter; the limiter takes a little
    // loudness away, so the gain is corrected once more and the limiter run again.
    auto lufs = [&] {
        LoudnessMeter m(sr);
        m.Add(buf.left.data(), buf.right.data(), buf.frames());
        return m.IntegratedLufs();
    };
    for (int pass = 0; pass < 3; ++pass) {
        const double now = lufs();
        // Silence or an empty buffer measures -inf, from which no gain can be computed.
        if (!std::isfinite(now)) break;
        const double db = s.targetLufs - now;
        // The first pass is never skipped, so the limiter runs even on a song already at its
        // target.
        if (pass > 0 && std::fabs(db) < 0.1) break;
        const double gain = std::pow(10.0, db / 20.0);
        for (size_t i = 0; i < buf.frames(); ++i) {
            buf.left[i] = static_cast<float>(buf.left[i] * gain);
            buf.right[i] = static_cast<float>(buf.right[i] * gain);
        }
        Limit(buf, std::pow(10.0, s.ceilingDb / 20.0), s.lookAheadSeconds, s.releaseSeconds);
    }
}

void Mastering::Limit(StereoBuffer& buf, double ceiling, double lookAheadSeconds, double releaseSeconds) {
    const int sr = buf.sampleRate;
    const size_t n = buf.frames();
    const size_t la = std::max<size_t>(1, static_cast<size_t>(lookAheadSeconds * sr));
    // Gain each sample needs on its own, then the minimum over the look-ahead window (a sliding
    // minimum), smoothed so that the gain is already down when a peak arrives and recovers slowly.
    std::vector<float> need(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = std::max(std::fabs(buf.left[i]), std::fabs(buf.right[i]));
        // With a ceiling of 0.87, a peak of 1.74 needs a gain of 0.5; a sample under the ceiling
        // needs 1.
        need[i] = static_cast<float>(x > ceiling ? ceiling / x : 1.0);
    }
    std::vector<float> minAhead(n);
    std::deque<size_t> q;
    // Walking backwards, the queue holds later indices at the front and needs that grow towards
    // the back, so the front is the minimum over i to i + la. Each index enters and leaves once,
    // which keeps the cost linear whatever the window.
    for (size_t i = n; i-- > 0;) {
        while (!q.empty() && need[q.back()] >= need[i]) q.pop_back();
        q.push_back(i);
        while (q.front() > i + la) q.pop_front();
        minAhead[i] = need[q.front()];
    }
    const double rel = std::exp(-1.0 / (releaseSeconds * sr));
    // A third of the look-ahead as time constant lets the gain cover about 95% of the way down
    // before the peak arrives; the clamp below takes the rest.
    const double att = std::exp(-1.0 / (lookAheadSeconds * sr / 3.0));
    double g = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double target = minAhead[i];
        g = target < g ? att * g + (1 - att) * target : rel * g + (1 - rel) * target;
        // The smoothing never lets a peak through: the gain is at most what this sample needs.
        const double applied = std::min(g, static_cast<double>(need[i]));
        buf.left[i] = static_cast<float>(buf.left[i] * applied);
        buf.right[i] = static_cast<float>(buf.right[i] * applied);
    }
}

double Mastering::LoudestRmsDb(const StereoBuffer& buf, double windowSeconds) {
    const size_t w = std::max<size_t>(1, static_cast<size_t>(windowSeconds * buf.sampleRate));
    const size_t n = buf.frames();
    if (n == 0) return -INFINITY;
    double sum = 0, best = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += 0.5 * (static_cast<double>(buf.left[i]) * buf.left[i] +
                      static_cast<double>(buf.right[i]) * buf.right[i]);
        if (i >= w) {
            const size_t j = i - w;
            sum -= 0.5 * (static_cast<double>(buf.left[j]) * buf.left[j] +
                          static_cast<double>(buf.right[j]) * buf.right[j]);
        }
        // Until w samples are in, the divisor is the number summed so far. Only full windows
        // compete, except that a song shorter than the window is measured once, as a whole.
        const double count = static_cast<double>(std::min(i + 1, w));
        if (i + 1 >= std::min(w, n)) best = std::max(best, sum / count);
    }
    return best > 0 ? 10.0 * std::log10(best) : -INFINITY;
}

// The outermost sample at each end becomes 0: a fade of four samples has gains 0, 0.25, 0.5, 0.75.
// Fades longer than the song are cut to its length, and where the two overlap their gains
// multiply. A zero-length fade changes nothing.
void Mastering::Fade(StereoBuffer& buf, double inSeconds, double outSeconds) {
    const size_t n = buf.frames();
    const size_t fi = std::min(n, static_cast<size_t>(inSeconds * buf.sampleRate));
    const size_t fo = std::min(n, static_cast<size_t>(outSeconds * buf.sampleRate));
    for (size_t i = 0; i < fi; ++i) {
        const float g = static_cast<float>(i) / fi;
        buf.left[i] *= g;
        buf.right[i] *= g;
    }
    for (size_t i = 0; i < fo; ++i) {
        const float g = static_cast<float>(i) / fo;
        buf.left[n - 1 - i] *= g;
        buf.right[n - 1 - i] *= g;
    }
}

}  // namespace ContentTools
