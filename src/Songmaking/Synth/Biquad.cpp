/*
 * Turns a filter shape, frequency, Q and gain into the five coefficients that Biquad::Process
 * uses, and runs a separate resonant low-pass sample by sample. Set leaves the filter's memory
 * alone, so a sweep can call it between samples. SvfLowPass takes its cutoff and resonance with
 * each sample instead, and carries its two state values from call to call, so each signal needs
 * its own object.
 */
#include "Songmaking/Synth/Biquad.h"

#include <algorithm>
#include <cmath>

namespace ContentTools {

void Biquad::Set(Kind kind, double sampleRate, double freq, double q, double gainDb) {
    // Staying below half the sample rate keeps sin(w0), alpha and a0 above zero; at 44100 Hz the
    // ceiling is 21609 Hz.
    freq = std::clamp(freq, 5.0, sampleRate * 0.49);
    q = std::max(q, 0.05);
    const double w0 = 2.0 * M_PI * freq / sampleRate;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * q);
    // The square root of the linear gain, because peak and shelves reach A * A: 3 dB gives A =
    // 1.189 and a gain of 1.413.
    const double A = std::pow(10.0, gainDb / 40.0);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (kind) {
        case Kind::LowPass:
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = (1 - cw) / 2;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case Kind::HighPass:
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = (1 + cw) / 2;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case Kind::BandPass:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case Kind::Peak:
            b0 = 1 + alpha * A;
            b1 = -2 * cw;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * cw;
            a2 = 1 - alpha / A;
            break;
        case Kind::LowShelf: {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) - (A - 1) * cw + s);
            b1 = 2 * A * ((A - 1) - (A + 1) * cw);
            b2 = A * ((A + 1) - (A - 1) * cw - s);
            a0 = (A + 1) + (A - 1) * cw + s;
            a1 = -2 * ((A - 1) + (A + 1) * cw);
            a2 = (A + 1) + (A - 1) * cw - s;
            break;
        }
        case Kind::HighShelf: {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) + (A - 1) * cw + s);
            b1 = -2 * A * ((A - 1) + (A + 1) * cw);
            b2 = A * ((A + 1) + (A - 1) * cw - s);
            a0 = (A + 1) - (A - 1) * cw + s;
            a1 = 2 * ((A - 1) - (A + 1) * cw);
            a2 = (A + 1) - (A - 1) * cw - s;
            break;
        }
    }
    // Process has no a0 term, so everything is scaled to make a0 equal 1.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

float SvfLowPass::Process(float x, double cutoff, double resonance, double sampleRate) {
    // Twice oversampled so the filter stays stable up to high cutoffs.
    // 2 sin(x) for x below 0.32 rad, by its series: exact to a few parts in a million and much
    // cheaper than the library sine at one call per sample.
    const double w = M_PI * std::clamp(cutoff, 20.0, sampleRate * 0.2) / (2.0 * sampleRate);
    const double w2 = w * w;
    const double f = 2.0 * w * (1.0 - w2 / 6.0 * (1.0 - w2 / 20.0));
    // Resonance 0 gives damping 2, 0.5 gives 1, and the cap of 0.95 leaves 0.1, so damping never
    // reaches zero.
    const double damp = 2.0 * (1.0 - std::clamp(resonance, 0.0, 0.95));
    // Both half steps take the same x. The order matters: low_ moves with the old band_, then
    // band_ moves with the new low_.
    for (int i = 0; i < 2; ++i) {
        low_ += f * band_;
        const double high = x - low_ - damp * band_;
        band_ += f * high;
    }
    // Keeps a runaway resonance from blowing up on loud input.
    low_ = std::clamp(low_, -8.0, 8.0);
    band_ = std::clamp(band_, -8.0, 8.0);
    return static_cast<float>(low_);
}

}  // namespace ContentTools
