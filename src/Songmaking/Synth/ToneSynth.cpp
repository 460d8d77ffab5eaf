/*
 * Turns one note at a time into samples for the pitched instruments, using a patch that holds the
 * sound of the song. TonePatch::For sets a style's fixed values, then draws the song's own
 * variations from the caller's generator. Render converts pitch and length, and hands the note to
 * one instrument method, which sizes the buffer to include the ring-out and runs oscillators,
 * filter and envelopes sample by sample. The synth's own generator carries on from note to note,
 * so repeating a result takes the same seed, the same patch and the same order of notes.
 */
#include "Songmaking/Synth/ToneSynth.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Synth/Biquad.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "Songmaking/Synth/Oscillator.h"

namespace ContentTools {
namespace {

// Turns an interval into a frequency ratio, 1200 cents to the octave: 14 cents give about 1.0081,
// and a negative value gives a ratio below 1.
double Cents(double c) {
    return std::pow(2.0, c / 1200.0);
}

// Attack, decay to sustain, release after `hold` seconds; one sample per Next().
class Adsr {
public:
    // The release runs with a time constant of r / 4, so after r seconds about 1.8% of the level
    // is left, and after 1.5 r, where end_ cuts to zero, about 0.25%. That makes the cut inaudible
    // in practice and tells callers how much tail to allocate.
    Adsr(double sr, double hold, double a, double d, double s, double r)
        : sr_(sr),
          hold_(hold),
          a_(a),
          d_(d),
          s_(s),
          rel_(std::exp(-1.0 / (r / 4.0 * sr))),
          end_(hold + r * 1.5) {}
    double Next() {
        const double t = static_cast<double>(i_++) / sr_;
        if (t >= hold_) {
            if (!released_) {
                released_ = true;
                // The release starts from the level reached at hold_, not from the sustain level.
                // A note held 0.3 s with a 0.6 s attack is let go at 0.5 and falls from there,
                // without a jump.
                level_ = Level(hold_);
            } else {
                level_ *= rel_;
            }
            return t > end_ ? 0.0 : level_;
        }
        return Level(t);
    }

private:
    double Level(double t) const {
        // The strict comparisons mean a zero attack or decay skips its segment instead of dividing
        // by zero. With a = 0.003, d = 0.1 and s = 0.85, the level at 0.053 s is 1 - 0.15 * 0.5 =
        // 0.925.
        if (t < a_) return t / a_;
        if (t < a_ + d_) return 1.0 - (1.0 - s_) * (t - a_) / d_;
        return s_;
    }
    double sr_, hold_, a_, d_, s_, rel_, end_;
    double level_ = 0;
    bool released_ = false;
    long long i_ = 0;
};

// exp(-t / tau), one sample per Next().
class Decay {
public:
    Decay(double tau, double sr) : k_(std::exp(-1.0 / (tau * sr))) {}
    double Next() {
        // The value is read before it is scaled, so the first call gives exactly 1. Time advances
        // by calls, so each instance must be asked once per sample it is meant to cover.
        const double v = v_;
        v_ *= k_;
        return v;
    }

private:
    double k_;
    double v_ = 1.0;
};

}  // namespace

// Draws come from the caller's generator in a fixed order, but how many there are depends on the
// style. Adding, removing or moving one changes everything drawn after it for the same seed.
// Fields that neither switch sets keep what a default TonePatch holds.
TonePatch TonePatch::For(Style style, Rng& rng) {
    TonePatch p;
    switch (style) {
        case Style::House:
            p.padCutoff = 2000;
            p.chordVoices = 3;
            break;
        case Style::Trance:
            p.bassSaw = 1.0;
            p.bassSquare = 0.0;
            p.bassCutoff = 300;
            p.bassEnvHz = 2500;
            p.bassEnvDecay = 0.05;
            p.bassSub = 0.35;
            p.padCutoff = 3000;
            p.padDetuneCents = 16;
            p.chordCutoff = 2200;
            p.chordEnvHz = 4000;
            p.chordEnvDecay = 0.15;
            p.chordDecay = 0.22;
            p.chordDetuneCents = 18;
            p.chordVoices = 5;
            p.leadCutoff = 2200;
            p.leadEnvHz = 4500;
            p.leadSaw = 0.8;
            p.leadPulse = 0.25;
            break;
        case Style::SynthPop:
            p.bassSaw = 0.4;
            p.bassSquare = 0.8;
            p.bassCutoff = 420;
            p.bassEnvHz = 2000;
            p.bassEnvDecay = 0.12;
            p.bassSub = 0.3;
            p.chordCutoff = 900;
            p.chordEnvHz = 3500;
            p.chordEnvDecay = 0.2;
            p.chordDecay = 0.45;
            p.leadPulse = 0.35;
            p.leadSaw = 0.4;
            p.leadCutoff = 1800;
            break;
        case Style::Chill:
            p.bassSaw = 0.0;
            p.bassSquare = 0.0;
            p.bassSub = 1.0;
            p.bassCutoff = 800;
            p.bassEnvHz = 300;
            p.bassRes = 0.1;
            p.bassDrive = 1.2;
            p.padCutoff = 1200;
            p.padAttack = 0.6;
            p.padRelease = 1.4;
            p.padDetuneCents = 8;
            p.leadVoice = 1;
            p.leadCutoff = 2600;
            p.leadEnvHz = 800;
            p.leadVibrato = 0.12;
            break;
        case Style::DrumAndBass:
            // This is only the starting value: the draw further down decides whether the song
            // keeps the reese. The filter and sub settings here shape it when it does.
            p.reese = true;
            p.bassCutoff = 380;
            p.bassEnvHz = 500;
            p.bassEnvDecay = 0.3;
            p.bassRes = 0.25;
            p.bassDrive = 1.8;
            p.bassSub = 0.8;
            p.padCutoff = 1600;
            p.padAttack = 0.5;
            p.padRelease = 1.2;
            p.chordCutoff = 1400;
            p.chordEnvHz = 1200;
            p.chordEnvDecay = 0.4;
            p.chordDecay = 0.9;
            p.leadCutoff = 1800;
            p.leadEnvHz = 3000;
            p.leadSaw = 0.7;
            p.leadPulse = 0.5;
            break;
        case Style::Funk:
            p.bassVoice = 3;
            p.bassCutoff = 900;
            p.chordCutoff = 1600;
            p.chordEnvHz = 3000;
            p.chordEnvDecay = 0.05;
            p.chordDecay = 0.12;
            p.leadCutoff = 2400;
            p.leadPulse = 0.45;
            p.leadSaw = 0.3;
            break;
        case Style::HipHop:
            p.bassVoice = 1;
            p.bassCutoff = 600;
            p.padCutoff = 900;
            p.padAttack = 0.4;
            p.leadVoice = 4;
            p.leadCutoff = 1600;
            p.leadVibrato = 0.1;
            break;
        case Style::Chiptune:
            p.bassVoice = 2;
            p.chordVoice = 2;
            // Makes Arp play a single square-like pulse with a fixed, wide-open filter in place of
            // its swept pulse and saw.
            p.chipArp = true;
            p.leadVoice = 2;
            p.leadPulse = 0.25;
            p.leadVibrato = 0.25;
            p.padCutoff = 2500;
            p.padDetuneCents = 4;
            break;
        case Style::Garage:
            p.bassVoice = 1;
            p.bassCutoff = 500;
            p.chordVoice = 1;
            p.chordDecay = 0.3;
            p.leadVoice = 3;
            p.leadCutoff = 1800;
            p.leadEnvHz = 4200;
            break;
    }
    // The song's own sounds within its style: which lead, bass and stab, and how bright.
    auto choose = [&](std::initializer_list<int> v) {
        // A value listed twice takes two positions and so comes up more often: in {1, 1, 3} two of
        // the three positions give 1.
        return *(v.begin() + rng.Range(0, static_cast<int>(v.size()) - 1));
    };
    // These choices replace the voices set above. Lead: 0 layered saws and pulse, 1 triangle with
    // breath, 2 pulse, 3 plucked saws, 4 FM bell, 5 five stacked saws. Bass: 0 filtered saw and
    // square, 1 round sub, 2 stepped triangle, 3 plucked FM. Chord: 0 swept saws, 1 drawbar sines,
    // 2 pulse.
    switch (style) {
        case Style::Chill:
            p.leadVoice = choose({1, 3, 4});
            p.bassVoice = choose({1, 1, 3});
            break;
        case Style::SynthPop:
            p.leadVoice = choose({0, 2, 3, 4});
            p.chordVoice = choose({0, 0, 2});
            break;
        case Style::House:
            p.leadVoice = choose({0, 3, 4, 5});
            p.chordVoice = choose({0, 1});
            p.bassVoice = choose({0, 0, 1, 3});
            break;
        case Style::Trance:
            p.leadVoice = choose({5, 0, 3});
            break;
        case Style::DrumAndBass:
            p.leadVoice = choose({0, 1, 4, 5});
            p.reese = rng.Chance(0.7);
            // Bass checks reese before bassVoice, so the voice only matters once the reese is off.
            if (!p.reese) p.bassVoice = 1;
            break;
        case Style::Funk:
            p.leadVoice = choose({2, 3, 0, 4});
            p.chordVoice = choose({0, 1, 2});
            p.bassVoice = choose({3, 3, 0, 1});
            break;
        case Style::HipHop:
            p.leadVoice = choose({4, 1, 3, 2});
            p.bassVoice = choose({1, 1, 3, 0});
            p.chordVoice = choose({1, 0});
            break;
        case Style::Chiptune:
            // Gives 0.125, 0.25 or 0.5 for the pulse lead.
            p.leadPulse = choose({1, 2, 4}) * 0.125;
            break;
        case Style::Garage:
            p.leadVoice = choose({3, 4, 0});
            p.chordVoice = choose({1, 0});
            break;
    }
    // The brightness draws scale whatever the style set, so they have to follow the switches. A
    // pad cutoff of 2000 Hz lands between 1200 and 3200 Hz.
    p.padCutoff *= rng.Uniform(0.6, 1.6);
    p.chordCutoff *= rng.Uniform(0.6, 1.6);
    p.leadCutoff *= rng.Uniform(0.7, 1.4);
    p.bassCutoff *= rng.Uniform(0.8, 1.25);
    p.arpCutoff *= rng.Uniform(0.6, 1.8);
    return p;
}

// One generator serves the whole life of the synth: the notes draw their starting phases from it
// in turn, so rendering them in another order gives other samples.
ToneSynth::ToneSynth(int sampleRate, const TonePatch& patch, uint64_t seed)
    : sr_(sampleRate), p_(patch), rng_(seed) {}

// The buffers come back longer than the note because they include its tail, and they replace what
// l and r held. Multiplying length by spb gives seconds: a length of 2 at 0.5 lasts one second.
// The two vectors must be different objects, since the stereo instruments write both sides.
void ToneSynth::Render(const NoteEvent& n, double spb, std::vector<float>& l, std::vector<float>& r) {
    const double hz = MusicTheory::MidiToHz(n.pitch);
    const double seconds = n.length * spb;
    l.clear();
    r.clear();
    switch (n.instrument) {
        case Instrument::Bass:
            Bass(hz, seconds, n.velocity, l);
            r = l;
            break;
        case Instrument::Pad:
            Pad(hz, seconds, n.velocity, l, r);
            break;
        case Instrument::Chord:
            Chord(hz, seconds, n.velocity, l, r);
            break;
        case Instrument::Arp:
            Arp(hz, seconds, n.velocity, l);
            r = l;
            break;
        case Instrument::Keys:
            Keys(hz, seconds, n.velocity, l, r);
            break;
        case Instrument::Lead:
            Lead(hz, seconds, n.velocity, l);
            r = l;
            break;
        // Other instruments are not played here and leave both buffers empty, so the caller has to
        // accept a length of zero.
        default:
            break;
    }
}

void ToneSynth::Bass(double hz, double seconds, float v, std::vector<float>& out) {
    const double release = 0.03;
    // Twice the release leaves room for the envelope, which reaches zero after 1.5 releases. A 0.5
    // s note gets 0.56 s, or 24696 samples at 44100.
    out.resize(static_cast<size_t>((seconds + release * 2) * sr_));
    Oscillator a(rng_.Uniform()), b(rng_.Uniform()), c(rng_.Uniform()), sub;
    SvfLowPass f;
    Adsr env(sr_, seconds, 0.003, 0.1, 0.85, release);
    Decay fenv(p_.bassEnvDecay, sr_);
    // Dividing by this brings an input of 1 back to 1 whatever the drive, so more drive adds
    // colour rather than level. At 1.8 it is about 0.947, and the output stays below 1.06. The
    // drive must not be zero, or the division becomes 0 / 0.
    const double norm = std::tanh(p_.bassDrive);
    // At 55 Hz the two outer pitches, 28 cents apart, differ by about 0.9 Hz, which is the speed
    // of the reese's beating.
    const double lo = hz * Cents(-14), hi = hz * Cents(14), sq = hz * Cents(4);
    // The reese's filter breathes at a slow rate; its sine is stepped by rotation, not recomputed.
    const double w = 2.0 * M_PI * 0.7 / sr_;
    double ls = 0, lc = 1;
    const double cw = std::cos(w), sw = std::sin(w);
    // The voices that need no swept filter get their own loop and return from it; the reese and
    // voice 0 go on to the filtered loop below.
    if (!p_.reese && p_.bassVoice != 0) {
        double pm = 0;
        Decay pluck(0.09, sr_), index(0.05, sr_);
        for (size_t i = 0; i < out.size(); ++i) {
            double s;
            if (p_.bassVoice == 1) {
                // A round sub with a little of its octave for the small speakers.
                s = 0.85 * sub.Sine(hz, sr_) + 0.18 * a.Sine(hz * 2, sr_);
            } else if (p_.bassVoice == 2) {
                // The console's triangle: sixteen steps per cycle.
                const double t = a.Triangle(hz, sr_);
                // Rounding snaps the wave to multiples of 0.125: 0.30 becomes 2.4, then 2, then
                // 0.25.
                s = 0.9 * std::round(t * 8.0) / 8.0;
            } else {
                // A plucked FM bass: bright at the pluck, a round body after it.
                const double mod = Oscillator::Sin01(pm);
                // The modulation index is in radians and falls from 2.5 towards 0.3; dividing by 2
                // pi turns it into cycles, the unit of the phase. The floor below also wraps
                // negative phases, so -0.2 becomes 0.8.
                double ph = pm + (0.3 + 2.2 * index.Next()) * mod / (2 * M_PI);
                ph -= std::floor(ph);
                s = Oscillator::Sin01(ph) * (0.55 + 0.45 * pluck.Next());
                pm += hz / sr_;
                pm -= std::floor(pm);
            }
            s = std::tanh(p_.bassDrive * s) / norm;
            out[i] = static_cast<float>(0.55 * s * env.Next() * v);
        }
        return;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        double osc;
        // Velocity scales the sweep and not just the loudness: with a cutoff of 300, an envelope
        // of 2500 and a velocity of 0.5, the filter starts at 1550 Hz and closes towards 300.
        double cutoff = p_.bassCutoff + p_.bassEnvHz * v * fenv.Next();
        if (p_.reese) {
            // Two saws a few cents apart beat slowly against each other.
            osc = 0.5 * a.Saw(lo, sr_) + 0.5 * b.Saw(hi, sr_) + 0.3 * c.Saw(hz * 0.5, sr_);
            cutoff *= 1.0 + 0.5 * ls;
            // One rotation step by the angle-sum formulas. Both lines need the old sine, so the
            // new one waits in nls until the cosine is done.
            const double nls = ls * cw + lc * sw;
            lc = lc * cw - ls * sw;
            ls = nls;
        } else {
            osc = p_.bassSaw * a.Saw(hz, sr_) + p_.bassSquare * b.Pulse(sq, sr_, 0.5);
        }
        double s = f.Process(static_cast<float>(osc), cutoff, p_.bassRes, sr_);
        // The sub joins after the filter, so the sweep cannot thin out the fundamental.
        s += p_.bassSub * sub.Sine(hz, sr_);
        s = std::tanh(p_.bassDrive * s) / norm;
        out[i] = static_cast<float>(0.55 * s * env.Next() * v);
    }
}

void ToneSynth::Pad(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r) {
    const double release = p_.padRelease;
    // Matches the point where the envelope cuts to zero, so the buffer ends with the sound.
    const size_t n = static_cast<size_t>((seconds + release * 1.5) * sr_);
    l.resize(n);
    r.resize(n);
    // Left takes the first and third pitch, right the second and fourth, so each side has one flat
    // and one sharp saw but no pitch in common. At 16 cents that is -16 and +5.6 against -5.6 and
    // +16.
    const double f[4] = {hz * Cents(-p_.padDetuneCents), hz * Cents(-p_.padDetuneCents * 0.35),
                         hz * Cents(p_.padDetuneCents * 0.35), hz * Cents(p_.padDetuneCents)};
    Oscillator o[4] = {Oscillator(rng_.Uniform()), Oscillator(rng_.Uniform()), Oscillator(rng_.Uniform()),
                       Oscillator(rng_.Uniform())};
    Biquad fl, fr;
    Adsr env(sr_, seconds, p_.padAttack, 0.5, 0.8, release);
    const double lfoPhase = rng_.Uniform() * 2 * M_PI;
    for (size_t i = 0; i < n; ++i) {
        // New coefficients every 64 samples, about 1.5 ms at 44100, follow the 0.15 Hz sweep
        // closely without a sine and a filter design per sample. Sample 0 passes the test too, so
        // both filters are set before their first use.
        if (i % 64 == 0) {
            const double t = static_cast<double>(i) / sr_;
            const double c = p_.padCutoff * (1.0 + 0.25 * std::sin(2 * M_PI * 0.15 * t + lfoPhase));
            fl.Set(Biquad::Kind::LowPass, sr_, c, 0.8);
            fr.Set(Biquad::Kind::LowPass, sr_, c * 1.05, 0.8);
        }
        const double e = env.Next() * v * 0.16;
        const double a = o[0].Saw(f[0], sr_) + o[2].Saw(f[2], sr_);
        const double b = o[1].Saw(f[1], sr_) + o[3].Saw(f[3], sr_);
        l[i] = static_cast<float>(fl.Process(static_cast<float>(a)) * e);
        r[i] = static_cast<float>(fr.Process(static_cast<float>(b)) * e);
    }
}

void ToneSynth::Chord(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r) {
    const double release = 0.08;
    // After five time constants the stab is below 1% of its level, so a longer note is cut short
    // there. With a decay of 0.22 s, a 4 s note takes only 1.1 + 0.16 s.
    const double len = std::min(seconds, p_.chordDecay * 5.0) + release * 2;
    const size_t n = static_cast<size_t>(len * sr_);
    l.resize(n);
    r.resize(n);
    // At least one voice keeps the divisions by the voice count valid.
    const int voices = std::clamp(p_.chordVoices, 1, 7);
    std::vector<Oscillator> o;
    std::vector<double> freq, panL, panR;
    for (int k = 0; k < voices; ++k) {
        o.emplace_back(rng_.Uniform());
        // Spreads the voices evenly from -1 to 1, three of them at -1, 0 and 1. A lone voice sits
        // in the middle, since the formula would divide by zero.
        const double spread = voices == 1 ? 0.0 : (2.0 * k / (voices - 1) - 1.0);
        freq.push_back(hz * Cents(spread * p_.chordDetuneCents));
        const double pan = 0.5 + 0.4 * spread;
        // The gains on each side add up to 1 for any voice count, so adding voices widens the
        // chord without raising its summed gain. With three voices the lowest has pan 0.1, which
        // gives 0.6 left and 0.067 right.
        panL.push_back((1.0 - pan) * 2.0 / voices);
        panR.push_back(pan * 2.0 / voices);
    }
    SvfLowPass fl, fr;
    Decay fenv(p_.chordEnvDecay, sr_), amp(p_.chordDecay, sr_), rel(release / 4, sr_);
    const size_t holdEnd = static_cast<size_t>(seconds * sr_);
    std::vector<Oscillator> h2(voices), h3(voices);
    for (size_t i = 0; i < n; ++i) {
        double sl = 0, sr = 0;
        for (int k = 0; k < voices; ++k) {
            double s;
            if (p_.chordVoice == 1)  // drawbars: the fundamental, its octave and twelfth
                s = 0.7 * o[k].Sine(freq[k], sr_) + 0.45 * h2[k].Sine(freq[k] * 2, sr_) +
                    0.3 * h3[k].Sine(freq[k] * 3, sr_);
            else if (p_.chordVoice == 2)
                s = 0.6 * o[k].Pulse(freq[k], sr_, 0.25);
            else
                s = o[k].Saw(freq[k], sr_);
            sl += s * panL[k];
            sr += s * panR[k];
        }
        const double cutoff = p_.chordVoice == 0 ? p_.chordCutoff + p_.chordEnvHz * v * fenv.Next() : 12000.0;
        // The 2 ms ramp starts at zero, so the stab does not click even though the decay begins at
        // full level.
        double env = amp.Next() * std::min(1.0, static_cast<double>(i) / (0.002 * sr_));
        // The first release value is 1, so letting go only bends the curve. When the length was
        // capped by the decay, holdEnd can lie past the buffer and this never runs.
        if (i > holdEnd) env *= rel.Next();
        const double g = (p_.chordVoice == 0 ? 0.32 : 0.22) * env * v;
        l[i] = static_cast<float>(fl.Process(static_cast<float>(sl), cutoff, 0.2, sr_) * g);
        r[i] = static_cast<float>(fr.Process(static_cast<float>(sr), cutoff, 0.2, sr_) * g);
    }
}

void ToneSynth::Arp(double hz, double seconds, float v, std::vector<float>& out) {
    // Very short notes still get 50 ms plus three decay times; after that the decay alone has
    // brought the level below 5%.
    const double len = std::max(seconds, 0.05) + p_.arpDecay * 3;
    out.resize(static_cast<size_t>(len * sr_));
    Oscillator a(rng_.Uniform()), b(rng_.Uniform());
    SvfLowPass f;
    Decay fenv(0.05, sr_), amp(p_.arpDecay, sr_), rel(0.02, sr_);
    const double f2 = hz * Cents(7);
    const size_t holdEnd = static_cast<size_t>(seconds * sr_);
    for (size_t i = 0; i < out.size(); ++i) {
        const double s =
            p_.chipArp ? 0.7 * a.Pulse(hz, sr_, 0.5) : 0.6 * a.Pulse(hz, sr_, 0.3) + 0.4 * b.Saw(f2, sr_);
        const double cutoff = p_.chipArp ? 14000.0 : p_.arpCutoff + p_.arpEnvHz * v * fenv.Next();
        double env = amp.Next() * std::min(1.0, static_cast<double>(i) / (0.0015 * sr_));
        if (i > holdEnd) env *= rel.Next();
        out[i] = static_cast<float>(0.3 * f.Process(static_cast<float>(s), cutoff, 0.3, sr_) * env * v);
    }
}

void ToneSynth::Keys(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r) {
    // Two-operator FM: the bell of an electric piano's tine fades faster than its body.
    const double release = 0.25;
    const size_t n = static_cast<size_t>((seconds + release * 1.5) * sr_);
    l.resize(n);
    r.resize(n);
    double pc = 0, pt = 0;
    // Keeps the tine below 0.4 of the sample rate so it does not fold back as a false pitch. At
    // 44100 the limit is 17640 Hz, so notes from 1260 Hz up use 7 times the note.
    const double tineRatio = hz * 14 < sr_ * 0.4 ? 14.0 : 7.0;
    Decay index(0.45, sr_), tine(0.04, sr_), amp(1.6, sr_), rel(release / 4, sr_);
    const size_t holdEnd = static_cast<size_t>(seconds * sr_);
    const double w = 2.0 * M_PI * 4.5 / sr_;
    const double cw = std::cos(w), sw = std::sin(w);
    double ts = 0, tc = 1;
    for (size_t i = 0; i < n; ++i) {
        const double mod = Oscillator::Sin01(pc);
        // Harder notes are brighter as well as louder: the index starts at 1.4 for a velocity of
        // 0.5 and at 2.2 for 1.
        double ph = pc + (0.6 + 1.6 * v) * index.Next() * mod / (2 * M_PI);
        ph -= std::floor(ph);
        double s = Oscillator::Sin01(ph);
        s += 0.12 * v * Oscillator::Sin01(pt) * tine.Next();
        pc += hz / sr_;
        pt += hz * tineRatio / sr_;
        pc -= std::floor(pc);
        pt -= std::floor(pt);
        double env = amp.Next() * std::min(1.0, static_cast<double>(i) / (0.002 * sr_));
        if (i > holdEnd) env *= rel.Next();
        // A slow tremolo across the stereo field.
        const double pan = 0.5 + 0.25 * ts;
        const double nts = ts * cw + tc * sw;
        tc = tc * cw - ts * sw;
        ts = nts;
        const double out = 0.44 * s * env * v;
        l[i] = static_cast<float>(out * (1.0 - pan));
        r[i] = static_cast<float>(out * pan);
    }
}

void ToneSynth::Lead(double hz, double seconds, float v, std::vector<float>& out) {
    const double release = 0.12;
    out.resize(static_cast<size_t>((seconds + release * 1.5) * sr_));
    Oscillator a(rng_.Uniform()), b(rng_.Uniform()), c(rng_.Uniform());
    SvfLowPass f;
    Biquad breath(Biquad::Kind::BandPass, sr_, hz * 2, 2.0);
    Adsr env(sr_, seconds, p_.leadVoice == 1 ? 0.02 : 0.004, 0.2, 0.75, release);
    Decay fenv(0.18, sr_);
    const double dl = Cents(-5), dh = Cents(6);
    const double w = 2.0 * M_PI * 5.4 / sr_;
    const double cw = std::cos(w), sw = std::sin(w);
    double vs = 0, vc = 1;
    Decay pluck(0.22, sr_), bell(0.12, sr_);
    double fmPhase = 0, carrier = 0;
    // Starting phases are drawn for all oscillators, used or not, so the setup takes the same
    // number of draws for each voice. The breath voice also draws once per sample, which makes
    // later notes depend on its length.
    Oscillator stack[5] = {Oscillator(rng_.Uniform()), Oscillator(rng_.Uniform()), Oscillator(rng_.Uniform()),
                           Oscillator(rng_.Uniform()), Oscillator(rng_.Uniform())};
    // ln(2)/12: a semitone in natural-log units, for a cheap exponential of small bends.
    const double semi = 0.057762265;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        // Vibrato that sets in once the note has sounded a moment.
        const double depth = p_.leadVibrato * std::clamp((t - 0.18) / 0.25, 0.0, 1.0);
        const double x = depth * vs * semi;
        // The first terms of the exponential series, close enough for bends under a semitone: a
        // quarter semitone up makes x about 0.0144 and takes 440 Hz to 446.4 Hz.
        const double f0 = hz * (1.0 + x + 0.5 * x * x);
        const double nvs = vs * cw + vc * sw;
        vc = vc * cw - vs * sw;
        vs = nvs;
        double s;
        double open = 1.0;  // how far the voice's own filter follows the note
        if (p_.leadVoice == 1) {
            s = 0.7 * a.Triangle(f0, sr_) + 0.25 * b.Sine(f0 * 2, sr_) +
                0.08 * breath.Process(static_cast<float>(rng_.Uniform() * 2 - 1));
        } else if (p_.leadVoice == 2) {
            // Here leadPulse is passed as the pulse's shape argument; in the last branch it is a
            // mix level.
            s = 0.55 * b.Pulse(f0, sr_, p_.leadPulse);
            open = 8.0;
        } else if (p_.leadVoice == 3) {
            s = (p_.leadSaw * a.Saw(f0 * dl, sr_) + 0.5 * c.Saw(f0 * dh, sr_)) * (0.35 + 0.65 * pluck.Next());
        } else if (p_.leadVoice == 4) {
            // Two operators: a modulator 3.5 times the note, its index falling like a struck bell's.
            const double mod = Oscillator::Sin01(fmPhase);
            double ph = carrier + (0.3 + 2.5 * bell.Next()) * mod / (2 * M_PI);
            ph -= std::floor(ph);
            s = 0.8 * Oscillator::Sin01(ph) * (0.4 + 0.6 * pluck.Next());
            // The modulator follows the bent pitch as well, so vibrato leaves the ratio of 3.5,
            // and with it the timbre, unchanged.
            fmPhase += f0 * 3.5 / sr_;
            fmPhase -= std::floor(fmPhase);
            carrier += f0 / sr_;
            carrier -= std::floor(carrier);
            open = 6.0;
        } else if (p_.leadVoice == 5) {
            s = 0;
            // Detunes of -22, -11, 0, 11 and 22 cents around the note.
            for (int k = 0; k < 5; ++k) s += 0.28 * stack[k].Saw(f0 * Cents((k - 2) * 11.0), sr_);
        } else {
            s = p_.leadSaw * a.Saw(f0 * dl, sr_) + p_.leadSaw * 0.6 * c.Saw(f0 * dh, sr_) +
                p_.leadPulse * b.Pulse(f0, sr_, 0.3);
        }
        // The share of the note's own pitch keeps high notes from going dull. The cap comes after
        // the multiplication by open, because the wide-open voices can pass it: (2200 + 660) * 8
        // is 22880 Hz, held to 18522 Hz at 44100, below half the sample rate.
        const double cutoff =
            std::min(0.42 * sr_, (p_.leadCutoff + p_.leadEnvHz * v * fenv.Next() + hz * 1.5) * open);
        out[i] =
            static_cast<float>(0.26 * f.Process(static_cast<float>(s), cutoff, 0.15, sr_) * env.Next() * v);
    }
}

}  // namespace ContentTools
