/*
 * Adds room reverb and a ping-pong echo to a mix, running over the output's length so that tails
 * ring on after the input ends. Reverb sums both input channels into one signal and sends it
 * through separate left and right networks, whose buffers live in the object and carry over from
 * one Process call to the next. StereoDelay keeps only its settings and starts each call with
 * silent lines.
 */
#include "Songmaking/Synth/Reverb.h"

#include <algorithm>

#include "Songmaking/Synth/Biquad.h"

namespace ContentTools {

Reverb::Reverb(int sampleRate, double roomSize, double damping, double preDelaySeconds) {
    const double scale = sampleRate / 44100.0;
    static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllPasses[] = {556, 441, 341, 225};
    const int spread = 23;
    for (int c : kCombs) {
        Comb l, r;
        // The lengths are given for 44.1 kHz and scale with the rate: 1116 becomes 1214 at 48 kHz.
        l.buf.assign(static_cast<size_t>(c * scale), 0.0f);
        r.buf.assign(static_cast<size_t>((c + spread) * scale), 0.0f);
        combL_.push_back(l);
        combR_.push_back(r);
    }
    for (int a : kAllPasses) {
        AllPass l, r;
        l.buf.assign(static_cast<size_t>(a * scale), 0.0f);
        r.buf.assign(static_cast<size_t>((a + spread) * scale), 0.0f);
        apL_.push_back(l);
        apR_.push_back(r);
    }
    // Stays within 0.7..0.98: below 1, so the comb loops die away.
    feedback_ = static_cast<float>(0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0));
    damp_ = static_cast<float>(0.4 * std::clamp(damping, 0.0, 1.0));
    preDelay_ = static_cast<size_t>(preDelaySeconds * sampleRate);
}

float Reverb::Run(float x, std::vector<Comb>& combs, std::vector<AllPass>& aps) {
    float out = 0;
    for (auto& c : combs) {
        // Reading a slot before overwriting it gives a delay of the full buffer length. store is a
        // one-pole low-pass inside the loop, so highs fade faster as damp_ rises.
        const float y = c.buf[c.pos];
        c.store = y * (1.0f - damp_) + c.store * damp_;
        c.buf[c.pos] = x + c.store * feedback_;
        if (++c.pos >= c.buf.size()) c.pos = 0;
        out += y;
    }
    for (auto& a : aps) {
        const float b = a.buf[a.pos];
        a.buf[a.pos] = out + b * 0.5f;
        out = b - out;
        if (++a.pos >= a.buf.size()) a.pos = 0;
    }
    return out;
}

void Reverb::Process(const StereoBuffer& in, StereoBuffer& out, float gain) {
    // Low end kept out of the room: reverb on bass is mud.
    Biquad hpL(Biquad::Kind::HighPass, in.sampleRate, 220, 0.7),
        hpR(Biquad::Kind::HighPass, in.sampleRate, 220, 0.7);
    const size_t n = out.frames();
    const float g = gain * 0.03f;
    for (size_t i = 0; i < n; ++i) {
        float xl = 0, xr = 0;
        // The first test also keeps the unsigned subtraction from wrapping.
        if (i >= preDelay_ && i - preDelay_ < in.frames()) {
            xl = in.left[i - preDelay_];
            xr = in.right[i - preDelay_];
        }
        const float mono = hpL.Process(xl) + hpR.Process(xr);
        const float wl = Run(mono, combL_, apL_);
        const float wr = Run(mono, combR_, apR_);
        out.left[i] += g * wl;
        out.right[i] += g * wr;
    }
}

// The delay is at least one sample, because Process reads slot 0 of its lines at once.
StereoDelay::StereoDelay(int sampleRate, double delaySeconds, double feedback, double toneHz)
    : sr_(sampleRate),
      delay_(std::max<size_t>(1, static_cast<size_t>(delaySeconds * sampleRate))),
      feedback_(feedback),
      toneHz_(toneHz) {}

void StereoDelay::Process(const std::vector<float>& in, StereoBuffer& out, float gain) {
    std::vector<float> bl(delay_, 0.0f), br(delay_, 0.0f);
    Biquad tone(Biquad::Kind::LowPass, sr_, toneHz_, 0.7), tone2(Biquad::Kind::LowPass, sr_, toneHz_, 0.7);
    Biquad hp(Biquad::Kind::HighPass, sr_, 300, 0.7);
    size_t pos = 0;
    const size_t n = out.frames();
    for (size_t i = 0; i < n; ++i) {
        const float x = i < in.size() ? hp.Process(in[i]) : hp.Process(0.0f);
        // Both are read before either is written, since each line feeds the other. With feedback
        // 0.38 an impulse comes out left at 1, right at 0.38, then left at 0.14, before filtering.
        const float yl = bl[pos], yr = br[pos];
        // Left feeds right and right feeds left: the echo bounces across.
        bl[pos] = x + static_cast<float>(feedback_) * tone.Process(yr);
        br[pos] = static_cast<float>(feedback_) * tone2.Process(yl);
        if (++pos >= delay_) pos = 0;
        out.left[i] += gain * yl;
        out.right[i] += gain * yr;
    }
}

}  // namespace ContentTools
