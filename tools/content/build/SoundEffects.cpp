/*
 * Synthesises the game's short sounds by name, without sample files. Render picks a recipe, adds
 * voices to a Sketch at chosen times and returns what Finish makes of it. Each voice supplies a
 * per-sample function to ForEach, which mixes it into the shared buffer. Finish adds room and
 * scales the sum to a set peak, so voice amplitudes matter only relative to each other. Noise
 * seeds are fixed, so a name gives the same sound each time.
 */
#include "build/SoundEffects.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Synth/Biquad.h"
#include "Songmaking/Synth/Mastering.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "Songmaking/Synth/Oscillator.h"
#include "Songmaking/Synth/Reverb.h"
#include "Songmaking/Synth/Rng.h"

namespace ContentTools {
namespace {

constexpr int kRate = 44100;

// A small sound being drawn: mono voices added at times, then a little room and a level.
class Sketch {
public:
    // The length is fixed here: voices and reverb running past it are cut, so recipes leave time
    // for the tail.
    explicit Sketch(double seconds) : buf_(kRate, static_cast<size_t>(seconds * kRate)) {}

    // A bell: two-operator FM with a bright, fast-fading attack.
    void Bell(double at, double midi, double seconds, double amp, double ratio = 3.5) {
        const double hz = MusicTheory::MidiToHz(midi);
        // Phases are counted in cycles and advanced once per sample, which relies on ForEach
        // visiting the samples in order.
        double pc = 0, pm = 0;
        ForEach(at, seconds, [&](double t, double& l, double& r) {
            // The modulation depth sets the brightness. It falls from 2.2 to about 0.8 after 0.15
            // s, so the strike is bright and the ring mellow.
            const double idx = 2.2 * std::exp(-t / 0.15);
            const double s = std::sin(2 * M_PI * pc + idx * std::sin(2 * M_PI * pm));
            pc += hz / kRate;
            pm += hz * ratio / kRate;
            // The 2 ms ramp prevents a click at the start, and the decay scales with the length,
            // leaving under 4 percent at the end.
            const double e = amp * std::min(1.0, t / 0.002) * std::exp(-t / (seconds * 0.3));
            l += s * e;
            r += s * e;
        });
    }
    // A plucked saw through a closing filter.
    void Pluck(double at, double midi, double seconds, double amp, double pan = 0) {
        const double hz = MusicTheory::MidiToHz(midi);
        Oscillator o, o2;
        SvfLowPass f;
        ForEach(at, seconds, [&](double t, double& l, double& r) {
            // The second oscillator is 0.3 percent sharp, so the two drift against each other and
            // thicken the tone.
            const double s = 0.6 * o.Saw(hz, kRate) + 0.4 * o2.Pulse(hz * 1.003, kRate, 0.4);
            // The cutoff drops from 6600 Hz towards 600 Hz within a fraction of a second, which
            // gives the pluck.
            const double c = 600 + 6000 * std::exp(-t / 0.06);
            const double v = f.Process(static_cast<float>(s), c, 0.2, kRate) * amp *
                             std::min(1.0, t / 0.002) * std::exp(-t / (seconds * 0.35));
            // pan runs from -1 (left) to 1 (right). At 0.3 the sides get 0.7 and 1.3 times the
            // voice.
            l += v * (1 - pan);
            r += v * (1 + pan);
        });
    }
    // A pitch glide on a sine or square.
    void Glide(double at, double fromHz, double toHz, double seconds, double amp, bool square = false) {
        Oscillator o;
        ForEach(at, seconds, [&](double t, double& l, double& r) {
            const double x = t / seconds;
            // Moves by equal ratios in equal times, so the pitch glides evenly: from 380 to 950 Hz
            // the midpoint is about 601, not 665. Both ends must be above zero.
            const double hz = fromHz * std::pow(toHz / fromHz, x);
            const double s = square ? o.Pulse(hz, kRate, 0.5) * 0.5 : o.Sine(hz, kRate);
            // x stays below 1, so the power is defined, and the level runs down to silence at the
            // end.
            const double e = amp * std::min(1.0, t / 0.003) * std::pow(1.0 - x, 1.5);
            l += s * e;
            r += s * e;
        });
    }
    // A square blip at one pitch.
    void Blip(double at, double midi, double seconds, double amp) {
        Oscillator o;
        const double hz = MusicTheory::MidiToHz(midi);
        ForEach(at, seconds, [&](double t, double& l, double& r) {
            const double s = o.Pulse(hz, kRate, 0.5) * 0.5;
            // Holds a flat level and fades over the last 10 ms, so a blip should last longer than
            // that.
            const double e =
                amp * std::min(1.0, t / 0.002) * (t > seconds - 0.01 ? (seconds - t) / 0.01 : 1.0);
            l += s * e;
            r += s * e;
        });
    }
    // Noise through a band-pass sweeping between two centres.
    void Whoosh(double at, double fromHz, double toHz, double seconds, double amp, uint64_t seed) {
        Rng rng(seed);
        Biquad bp;
        long i = 0;
        ForEach(at, seconds, [&](double t, double& l, double& r) {
            const double x = t / seconds;
            // Retunes the filter every 32 samples, about 0.7 ms, instead of at each one. The count
            // starts at 0, so it is set before the first sample passes through.
            if (i++ % 32 == 0)
                bp.Set(Biquad::Kind::BandPass, kRate, fromHz * std::pow(toHz / fromHz, x), 1.5);
            const double s = bp.Process(static_cast<float>(rng.Uniform() * 2 - 1));
            // Half a sine: silent at both ends and loudest midway.
            const double e = amp * std::sin(M_PI * x);
            l += s * e;
            r += s * e;
        });
    }
    // A short click.
    void Click(double at, double hz, double amp) {
        Oscillator o;
        ForEach(at, 0.04, [&](double t, double& l, double& r) {
            // No ramp here, since the sharp onset is the point. The decay leaves about a
            // thousandth by the end of the 40 ms.
            const double s = o.Sine(hz, kRate) * amp * std::exp(-t / 0.006);
            l += s;
            r += s;
        });
    }

    // Room comes before the scaling, so the peak applies to the dry and wet sound together. The
    // fade comes last and does not count towards the measured peak.
    StereoBuffer Finish(double room, double peak) {
        if (room > 0) {
            // The reverb reads the dry buffer and writes to a separate one, so its output is not
            // fed back in while it runs.
            StereoBuffer wet(kRate, buf_.frames());
            Reverb rv(kRate, 0.6, 0.5, 0.01);
            rv.Process(buf_, wet, static_cast<float>(room));
            for (size_t i = 0; i < buf_.frames(); ++i) {
                buf_.left[i] += wet.left[i];
                buf_.right[i] += wet.right[i];
            }
        }
        const float p = buf_.Peak();
        // Silence has no peak to scale by, and dividing by it would spoil the buffer.
        if (p > 0) {
            const float g = static_cast<float>(peak) / p;
            for (size_t i = 0; i < buf_.frames(); ++i) {
                buf_.left[i] *= g;
                buf_.right[i] *= g;
            }
        }
        Mastering::Fade(buf_, 0.0, 0.02);
        return buf_;
    }

private:
    // Calls f with the time since the voice's own start and adds the result, so voices overlap
    // freely. The start must not be negative, as it is converted to an unsigned index. Samples
    // past the end of the buffer are dropped.
    template <class F>
    void ForEach(double at, double seconds, F f) {
        const size_t start = static_cast<size_t>(at * kRate);
        const size_t n = static_cast<size_t>(seconds * kRate);
        for (size_t i = 0; i < n && start + i < buf_.frames(); ++i) {
            double l = 0, r = 0;
            f(static_cast<double>(i) / kRate, l, r);
            buf_.left[start + i] += static_cast<float>(l);
            buf_.right[start + i] += static_cast<float>(r);
        }
    }
    StereoBuffer buf_;
};

}  // namespace

// The static list is built once, so the reference stays valid. A new sound needs an entry here and
// a branch in Render.
const std::vector<std::string>& SoundEffects::Names() {
    static const std::vector<std::string> kNames = {
        "tap",       "start",    "unlock_song",     "popIn", "popOut",  "getStar",
        "fullCombo", "complete", "completeEndless", "error", "getgold", "getEnergy",
        "star_01",   "star_02",  "star_03",         "miss",  "pay",     "fever",
        "hit",       "metronome"};
    return kNames;
}

StereoBuffer SoundEffects::Render(const std::string& name) {
    if (name == "tap") {
        Sketch s(0.08);
        s.Click(0, 1500, 0.8);
        // A quieter, higher click 2 ms later sharpens the onset of the first.
        s.Click(0.002, 3100, 0.3);
        return s.Finish(0, 0.5);
    }
    if (name == "start") {
        Sketch s(0.9);
        s.Pluck(0.0, 72, 0.3, 0.6);
        s.Pluck(0.08, 76, 0.3, 0.6);
        s.Pluck(0.16, 79, 0.5, 0.7);
        return s.Finish(0.4, 0.6);
    }
    if (name == "unlock_song") {
        Sketch s(1.4);
        const double notes[] = {84, 88, 91, 96};
        // The last bell starts at 0.21 s and ends at 1.11, leaving about 0.3 s of the sketch for
        // the room.
        for (int i = 0; i < 4; ++i) s.Bell(i * 0.07, notes[i], 0.9, 0.5);
        return s.Finish(0.5, 0.6);
    }
    if (name == "popIn") {
        Sketch s(0.14);
        s.Glide(0, 380, 950, 0.12, 0.8);
        return s.Finish(0, 0.5);
    }
    if (name == "popOut") {
        Sketch s(0.14);
        // The same glide as popIn with its ends exchanged.
        s.Glide(0, 950, 380, 0.12, 0.8);
        return s.Finish(0, 0.5);
    }
    if (name == "getStar") {
        Sketch s(1.1);
        s.Bell(0, 91, 0.8, 0.6);
        s.Bell(0.06, 98, 0.8, 0.45);
        return s.Finish(0.5, 0.6);
    }
    if (name == "fullCombo") {
        Sketch s(2.0);
        const double notes[] = {72, 76, 79, 84, 88};
        // The run moves from left to right, pan going from -0.3 to 0.3, and ends before the chord
        // at 0.5 s.
        for (int i = 0; i < 5; ++i) s.Pluck(i * 0.09, notes[i], 0.4, 0.55, (i - 2) * 0.15);
        for (double n : {72.0, 76.0, 79.0, 84.0}) s.Pluck(0.5, n, 1.2, 0.4);
        s.Bell(0.5, 96, 1.2, 0.35);
        return s.Finish(0.6, 0.7);
    }
    if (name == "complete") {
        Sketch s(1.8);
        const double notes[] = {67, 72, 76, 79};
        for (int i = 0; i < 4; ++i) s.Pluck(i * 0.12, notes[i], 0.45, 0.6);
        for (double n : {60.0, 67.0, 72.0, 76.0}) s.Pluck(0.5, n, 1.1, 0.4);
        return s.Finish(0.5, 0.7);
    }
    if (name == "completeEndless") {
        Sketch s(1.4);
        s.Whoosh(0, 400, 7000, 0.6, 0.7, 7);
        // The bells enter just before the sweep ends at 0.6 s, so there is no gap between them.
        s.Bell(0.55, 84, 0.8, 0.5);
        s.Bell(0.6, 91, 0.8, 0.35);
        return s.Finish(0.4, 0.65);
    }
    if (name == "error") {
        Sketch s(0.4);
        s.Blip(0, 50, 0.14, 0.6);
        s.Blip(0.16, 46, 0.2, 0.6);
        return s.Finish(0, 0.5);
    }
    if (name == "getgold") {
        Sketch s(0.45);
        s.Blip(0, 83, 0.07, 0.5);
        s.Blip(0.07, 88, 0.25, 0.5);
        return s.Finish(0.2, 0.55);
    }
    if (name == "getEnergy") {
        Sketch s(0.9);
        s.Glide(0, 300, 1400, 0.35, 0.5, true);
        s.Bell(0.3, 93, 0.5, 0.45);
        return s.Finish(0.4, 0.6);
    }
    if (name == "star_01" || name == "star_02" || name == "star_03") {
        // The last character gives the star's number, 1 to 3.
        const int k = name.back() - '0';
        Sketch s(1.2);
        // The stars climb a major chord: 84, then 88, then 84 + 8 - 1 = 91. The third also gets a
        // high bell, and the level rises from 0.55 to 0.65.
        s.Bell(0, 84 + (k - 1) * 4 - (k == 3 ? 1 : 0), 0.9, 0.6);
        if (k == 3) s.Bell(0.05, 96, 0.9, 0.4);
        return s.Finish(0.45, 0.5 + 0.05 * k);
    }
    if (name == "miss") {
        Sketch s(0.5);
        s.Glide(0, 320, 70, 0.4, 0.9);
        s.Whoosh(0, 2000, 300, 0.25, 0.2, 11);
        return s.Finish(0.1, 0.6);
    }
    if (name == "pay") {
        Sketch s(0.7);
        s.Whoosh(0, 3000, 6000, 0.06, 0.6, 13);
        // A whole-number ratio of 2 keeps the overtones harmonic, unlike the default 3.5.
        s.Bell(0.04, 88, 0.5, 0.5, 2.0);
        s.Bell(0.12, 84, 0.5, 0.5, 2.0);
        return s.Finish(0.3, 0.6);
    }
    if (name == "fever") {
        Sketch s(1.5);
        const double notes[] = {72, 76, 79, 84, 88, 91, 96};
        // Odd notes lean right and even ones left.
        for (int i = 0; i < 7; ++i) s.Pluck(i * 0.06, notes[i], 0.35, 0.45, (i % 2 ? 0.3 : -0.3));
        s.Whoosh(0, 300, 9000, 0.8, 0.5, 17);
        s.Bell(0.45, 96, 0.9, 0.3);
        return s.Finish(0.5, 0.7);
    }
    if (name == "hit") {
        Sketch s(0.06);
        s.Click(0, 2200, 0.8);
        return s.Finish(0, 0.45);
    }
    if (name == "metronome") {
        // The calibration's click track: one bar of four clicks at 90 BPM, the first one higher,
        // to be played looping. Dry and sharp, so each click is heard at the sample it starts on.
        const double beat = 60.0 / kMetronomeBpm;
        // The buffer lasts four beats, about 2.67 s, so the first click returns on the beat when
        // it loops.
        Sketch s(4 * beat);
        for (int i = 0; i < 4; ++i) s.Click(i * beat, i == 0 ? 2400 : 1600, i == 0 ? 0.9 : 0.7);
        return s.Finish(0, 0.6);
    }
    // An unknown name gives a default buffer instead of an error.
    return {};
}

}  // namespace ContentTools
