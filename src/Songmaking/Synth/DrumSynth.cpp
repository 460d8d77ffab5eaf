/*
 * Synthesizes the drum sounds from oscillators, noise and filters, shaped by a kit of tunings and
 * decay times. DrumKit::For picks the kit for a style and varies it per song, and TuneTo can then
 * move kick and snare onto the song's key; a DrumSynth works from the kit it is given. Render
 * keeps a few takes of each sound, made on first use at full level, and hands out scaled copies in
 * turn. Risers skip that store and are made afresh. Noise comes from one seeded generator, so the
 * order of Render calls affects the noise in each take.
 */
#include "Songmaking/Synth/DrumSynth.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Synth/Biquad.h"
#include "Songmaking/Synth/Oscillator.h"

namespace ContentTools {

DrumKit DrumKit::For(Style style, Rng& rng) {
    // A style sets only what it changes; the other fields keep the DrumKit defaults. House, for
    // example, touches nothing but the kick.
    DrumKit k;
    switch (style) {
        case Style::House:
            k.kickStartHz = 165;
            k.kickEndHz = 50;
            k.kickPitchDecay = 0.034;
            k.kickDecay = 0.27;
            k.kickDrive = 1.8;
            break;
        case Style::Trance:
            k.kickStartHz = 185;
            k.kickEndHz = 49;
            k.kickPitchDecay = 0.028;
            k.kickDecay = 0.24;
            k.kickDrive = 2.2;
            k.kickClick = 0.35;
            break;
        case Style::DrumAndBass:
            k.kickStartHz = 210;
            k.kickEndHz = 56;
            k.kickPitchDecay = 0.022;
            k.kickDecay = 0.18;
            k.kickDrive = 2.0;
            k.kickClick = 0.35;
            k.snareToneHz = 205;
            k.snareNoiseDecay = 0.16;
            k.snareTone = 0.6;
            k.hatTone = 1.2;
            k.closedHatDecay = 0.03;
            break;
        case Style::SynthPop:
            k.kickStartHz = 150;
            k.kickEndHz = 52;
            k.kickPitchDecay = 0.04;
            k.kickDecay = 0.3;
            k.kickDrive = 1.5;
            k.snareNoiseDecay = 0.19;
            k.clapDecay = 0.14;
            break;
        case Style::Chill:
            k.kickStartHz = 120;
            k.kickEndHz = 50;
            k.kickPitchDecay = 0.05;
            k.kickDecay = 0.34;
            k.kickDrive = 1.2;
            k.kickClick = 0.12;
            k.snareToneHz = 175;
            k.snareNoiseDecay = 0.13;
            k.hatTone = 0.9;
            k.closedHatDecay = 0.028;
            break;
        case Style::Funk:
            k.kickStartHz = 140;
            k.kickPitchDecay = 0.03;
            k.kickDecay = 0.2;
            k.kickDrive = 1.3;
            k.kickClick = 0.3;
            k.snareToneHz = 190;
            k.snareNoiseDecay = 0.12;
            k.snareTone = 0.7;
            k.closedHatDecay = 0.045;
            break;
        case Style::HipHop:
            k.kickStartHz = 110;
            k.kickEndHz = 46;
            k.kickPitchDecay = 0.06;
            k.kickDecay = 0.4;
            k.kickDrive = 2.4;
            k.kickClick = 0.2;
            k.snareToneHz = 170;
            k.snareNoiseDecay = 0.2;
            k.snareTone = 0.45;
            k.hatTone = 0.8;
            k.closedHatDecay = 0.05;
            break;
        case Style::Chiptune:
            // Makes Kick use a pulse wave without the drive stage, and Snare and Hat use
            // ChipNoise. The clap, crash, rim, shaker and riser do not look at this flag.
            k.chip = true;
            k.kickStartHz = 300;
            k.kickEndHz = 60;
            k.kickPitchDecay = 0.025;
            k.kickDecay = 0.09;
            k.snareNoiseDecay = 0.09;
            k.closedHatDecay = 0.02;
            break;
        case Style::Garage:
            k.kickStartHz = 175;
            k.kickDecay = 0.22;
            k.kickDrive = 1.9;
            k.snareToneHz = 230;
            k.snareNoiseDecay = 0.1;
            k.hatTone = 1.15;
            k.closedHatDecay = 0.025;
            k.clapDecay = 0.09;
            break;
    }
    // Each song's own kit: tuning, length and brightness of its drums.
    k.kickStartHz *= rng.Uniform(0.85, 1.2);
    // The draws run in a fixed order from the caller's generator, so adding or moving one changes
    // the later fields and whatever the caller draws next. The end pitch varies less than the
    // start pitch: House gets 47.5 to 52.5 Hz against 140.25 to 198 Hz.
    k.kickEndHz *= rng.Uniform(0.95, 1.05);
    k.kickDecay *= rng.Uniform(0.8, 1.2);
    k.kickClick *= rng.Uniform(0.6, 1.6);
    k.snareToneHz *= rng.Uniform(0.9, 1.1);
    k.snareNoiseDecay *= rng.Uniform(0.8, 1.25);
    k.snareTone *= rng.Uniform(0.7, 1.3);
    k.hatTone *= rng.Uniform(0.8, 1.25);
    k.closedHatDecay *= rng.Uniform(0.8, 1.4);
    k.openHatDecay *= rng.Uniform(0.7, 1.3);
    k.clapDecay *= rng.Uniform(0.8, 1.3);
    return k;
}

// Replaces the kick's end pitch with the key note and the snare's tone with the note a fifth
// above, so the random tuning from For survives only in the kick's sweep ratio. Key 9 gives a kick
// ending at 55 Hz and a snare at about 164.8 Hz.
void DrumKit::TuneTo(int key) {
    auto near = [](int pitchClass, double lo) {
        // Note number to pitch, with 69 at 440 Hz. Pitch classes 0 to 11 land at about 8 to 15 Hz,
        // and the loops then shift by octaves into lo up to, but not including, 2 * lo.
        double hz = 440.0 * std::pow(2.0, (pitchClass - 69) / 12.0);
        while (hz < lo) hz *= 2;
        while (hz >= lo * 2) hz /= 2;
        return hz;
    };
    // Taken before kickEndHz is overwritten, so the kick keeps the depth of its sweep: 165 over 50
    // is 3.3, which from 55 Hz means a start at 181.5 Hz.
    const double ratio = kickStartHz / kickEndHz;
    // The second modulo brings negative keys into 0 to 11: -3 becomes 9.
    kickEndHz = near(((key % 12) + 12) % 12, 43.0);
    kickStartHz = kickEndHz * ratio;
    snareToneHz = near(((key + 7) % 12 + 12) % 12, 160.0);
}

DrumSynth::DrumSynth(int sampleRate, const DrumKit& kit, uint64_t seed)
    : sr_(sampleRate), kit_(kit), rng_(seed) {}

void DrumSynth::Render(Instrument inst, float v, double lengthSeconds, std::vector<float>& out) {
    if (inst == Instrument::Riser) {
        out.clear();
        Riser(v, lengthSeconds, out);
        return;
    }
    // Only the open hat's length depends on the note (it is choked by the next hit).
    const int ms = inst == Instrument::OpenHat ? static_cast<int>(std::lround(lengthSeconds * 1000)) : 0;
    // Each instrument has one rotating counter, so repeated hits do not reuse the same noise back
    // to back when kTakes is above one. Open hats of different lengths share theirs, so a length
    // may meet its takes in any order.
    int& next = nextTake_[static_cast<int>(inst)];
    const auto key = std::make_tuple(static_cast<int>(inst), ms, next);
    next = (next + 1) % kTakes;
    auto it = takes_.find(key);
    // A missing take is rendered now and kept. Open hats whose lengths round to the same
    // millisecond share takes, made with the length that came first.
    if (it == takes_.end()) {
        std::vector<float> take;
        RenderTake(inst, lengthSeconds, take);
        it = takes_.emplace(key, std::move(take)).first;
    }
    out.resize(it->second.size());
    // Velocity is a plain gain on the copy, so the stored take stays at full level and a soft hit
    // has the same tone as a loud one.
    for (size_t i = 0; i < out.size(); ++i) out[i] = it->second[i] * v;
}

void DrumSynth::RenderTake(Instrument inst, double lengthSeconds, std::vector<float>& out) {
    const float v = 1.0f;
    out.clear();
    switch (inst) {
        case Instrument::Kick:
            Kick(v, out);
            break;
        case Instrument::Snare:
            Snare(v, out);
            break;
        case Instrument::Clap:
            Clap(v, out);
            break;
        case Instrument::ClosedHat:
            // The cap matters only for long decays: 0.03 s asks for 0.21 s and is left alone,
            // while 0.05 s asks for 0.35 s and is cut to 0.25 s.
            Hat(v, kit_.closedHatDecay, 0.25, out);
            break;
        case Instrument::OpenHat:
            // Rings up to 0.15 s past the note: a 0.1 s note allows 0.25 s, unless seven decay
            // times is shorter.
            Hat(v, kit_.openHatDecay, std::max(0.12, lengthSeconds + 0.15), out);
            break;
        case Instrument::Crash:
            Crash(v, out);
            break;
        case Instrument::Rim:
            Rim(v, out);
            break;
        case Instrument::Shaker:
            Shaker(v, out);
            break;
        // Any other instrument leaves the take empty, and Render then returns an empty buffer.
        default:
            break;
    }
}

void DrumSynth::Kick(float v, std::vector<float>& out) {
    // Five decay times, at most one second: a decay of 0.18 s gives 0.91 s, while 0.27 s would
    // give 1.36 s and is cut to 1.
    const double len = std::min(1.0, kit_.kickDecay * 5.0 + 0.01);
    out.resize(static_cast<size_t>(len * sr_));
    Oscillator osc;
    double hpPrev = 0, hpOut = 0;
    const double drive = kit_.kickDrive;
    // Dividing by this brings the peak of the driven sine back to 1, so more drive thickens the
    // kick without raising its peak.
    const double norm = std::tanh(drive);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        // The pitch falls exponentially towards the end pitch. From 165 to 50 Hz with a decay of
        // 0.034 s, it has reached about 92 Hz after 34 ms.
        const double f =
            kit_.kickEndHz + (kit_.kickStartHz - kit_.kickEndHz) * std::exp(-t / kit_.kickPitchDecay);
        const double attack = std::min(1.0, t / 0.0006);
        // Full level is held until 6 ms so the punch is not eaten by the decay. The amplitude is
        // applied after tanh, so the drive stays the same as the kick dies away.
        const double amp = attack * (t < 0.006 ? 1.0 : std::exp(-(t - 0.006) / kit_.kickDecay));
        double body =
            kit_.chip ? 0.8 * osc.Pulse(f, sr_, 0.5) * amp : std::tanh(drive * osc.Sine(f, sr_)) / norm * amp;
        // The beater's click: a millisecond of bright noise.
        const double n = Noise();
        // A one-pole high-pass: it passes changes between noise samples and lets steady levels
        // leak away, which leaves only the bright part for the click.
        hpOut = 0.6 * (hpOut + n - hpPrev);
        hpPrev = n;
        body += kit_.kickClick * hpOut * std::exp(-t / 0.0018);
        // The last few milliseconds fade so the cut-off tail does not click.
        const double tail = std::min(1.0, static_cast<double>(out.size() - i) / (0.005 * sr_));
        out[i] = static_cast<float>(body * v * tail);
    }
}

void DrumSynth::Snare(float v, std::vector<float>& out) {
    // After six times the longer decay the sound is down to about 0.25 percent, so no fade is
    // needed at the end.
    const double len = std::max(kit_.snareNoiseDecay, kit_.snareToneDecay) * 6.0;
    out.resize(static_cast<size_t>(len * sr_));
    Oscillator a, b;
    // Together these hold the noise between roughly 1100 and 9000 Hz, with a 3 dB lift at 4000 Hz.
    Biquad hp(Biquad::Kind::HighPass, sr_, 1100, 0.7), lp(Biquad::Kind::LowPass, sr_, 9000, 0.7);
    Biquad body(Biquad::Kind::Peak, sr_, 4000, 1.0, 3.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        // The drum starts 35 percent sharp and settles within a few milliseconds: 200 Hz begins at
        // 270 Hz and is near 226 Hz after 8 ms.
        const double bend = 1.0 + 0.35 * std::exp(-t / 0.008);
        const double tone = (0.65 * a.Sine(kit_.snareToneHz * bend, sr_) +
                             0.35 * b.Sine(kit_.snareToneHz * 1.78 * bend, sr_)) *
                            std::exp(-t / kit_.snareToneDecay);
        // The chip branch bypasses the filters and draws nothing from Noise.
        const double noise =
            (kit_.chip ? 0.6 * ChipNoise(i) : body.Process(lp.Process(hp.Process(Noise())))) *
            std::exp(-t / kit_.snareNoiseDecay);
        const double attack = std::min(1.0, t / 0.0008);
        out[i] = static_cast<float>(attack * (kit_.snareTone * tone + 0.85 * noise) * v);
    }
}

void DrumSynth::Clap(float v, std::vector<float>& out) {
    const double len = 0.03 + kit_.clapDecay * 6.0;
    out.resize(static_cast<size_t>(len * sr_));
    Biquad bp(Biquad::Kind::BandPass, sr_, 1150, 0.9), hp(Biquad::Kind::HighPass, sr_, 500, 0.7);
    // Start times in seconds of four quick bursts, heard as several hands. The 0.03 s in len
    // covers the last start at 0.026 s.
    const double bursts[] = {0.0, 0.0085, 0.017, 0.026};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        double env = 0;
        // Taking the maximum rather than the sum keeps overlapping bursts from exceeding 1. The
        // first has dropped to about 0.15 when the second starts.
        for (double b0 : bursts)
            if (t >= b0) env = std::max(env, std::exp(-(t - b0) / 0.0045));
        // The tail starts under the last burst, at 0.75 against 1, and takes over once that burst
        // has decayed below it, after a millisecond or two.
        if (t >= bursts[3]) env = std::max(env, 0.75 * std::exp(-(t - bursts[3]) / kit_.clapDecay));
        out[i] = static_cast<float>(2.2 * hp.Process(bp.Process(Noise())) * env * v);
    }
}

void DrumSynth::Hat(float v, double decay, double maxSeconds, std::vector<float>& out) {
    const double len = std::min(maxSeconds, decay * 7.0);
    out.resize(static_cast<size_t>(len * sr_));
    // Six detuned squares in the ratios of the classic drum machine's cymbal circuit.
    static const double kRatios[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    // Fixed, scattered starting phases keep the squares from switching together. The metallic part
    // is therefore identical in every take, and only the noise differs.
    double phase[6] = {0.11, 0.37, 0.53, 0.71, 0.19, 0.89};
    // The squares' fundamentals lie far below these filters, so mostly their high harmonics are
    // heard.
    Biquad bp(Biquad::Kind::BandPass, sr_, 9500, 0.8), hp(Biquad::Kind::HighPass, sr_, 7000, 0.7);
    Biquad nhp(Biquad::Kind::HighPass, sr_, 8000, 0.7);
    // A hat cut short by maxSeconds can still be sounding, so its last 200 samples fade out. A
    // shorter hat fades over its whole length.
    const size_t fadeFrom = out.size() > 200 ? out.size() - 200 : 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        double m = 0;
        for (int k = 0; k < 6; ++k) {
            // The table is used as frequencies in Hz, scaled by 1.6: at hatTone 1, 205.3 becomes
            // about 328 Hz and 800 becomes 1280 Hz.
            phase[k] += kRatios[k] * kit_.hatTone * 1.6 / sr_;
            phase[k] -= std::floor(phase[k]);
            m += phase[k] < 0.5 ? 1.0 : -1.0;
        }
        double s = kit_.chip
                       ? 0.5 * nhp.Process(static_cast<float>(ChipNoise(i * 3)))
                       : hp.Process(bp.Process(static_cast<float>(m / 6.0))) + 0.45 * nhp.Process(Noise());
        double env = std::min(1.0, t / 0.0005) * std::exp(-t / decay);
        if (i >= fadeFrom) env *= static_cast<double>(out.size() - i) / 200.0;
        out[i] = static_cast<float>(1.3 * s * env * v);
    }
}

void DrumSynth::Crash(float v, std::vector<float>& out) {
    out.resize(static_cast<size_t>(2.6 * sr_));
    double phase[6] = {0.2, 0.4, 0.6, 0.8, 0.1, 0.3};
    static const double kRatios[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    Biquad hp(Biquad::Kind::HighPass, sr_, 4200, 0.6), lp(Biquad::Kind::LowPass, sr_, 13000, 0.6);
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr_;
        double m = 0;
        for (int k = 0; k < 6; ++k) {
            phase[k] += kRatios[k] * 2.3 * kit_.hatTone / sr_;
            phase[k] -= std::floor(phase[k]);
            m += phase[k] < 0.5 ? 1.0 : -1.0;
        }
        const double s = lp.Process(hp.Process(static_cast<float>(0.35 * m / 6.0 + 0.8 * Noise())));
        // A fast splash over a slow wash, with weights adding up to 1. At 0.12 s the level is
        // still about 0.6, nearly two thirds of it from the wash.
        double env = std::min(1.0, t / 0.001) * (0.55 * std::exp(-t / 0.12) + 0.45 * std::exp(-t / 0.9));
        // The wash is still at about 0.025 when the buffer ends at 2.6 s, so the last 0.2 s fades
        // out.
        env *= std::min(1.0, static_cast<double>(n - i) / (0.2 * sr_));
        out[i] = static_cast<float>(0.9 * s * env * v);
    }
}

void DrumSynth::Rim(float v, std::vector<float>& out) {
    out.resize(static_cast<size_t>(0.09 * sr_));
    Oscillator a, b;
    Biquad hp(Biquad::Kind::HighPass, sr_, 2000, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        // Three layers with their own decays: noise for the first 3 ms or so, then two short
        // tones. No kit field is read, so the rim's tuning is the same in each song.
        const double s = 0.55 * a.Triangle(1720, sr_) * std::exp(-t / 0.010) +
                         0.5 * b.Sine(480, sr_) * std::exp(-t / 0.014) +
                         0.4 * hp.Process(Noise()) * std::exp(-t / 0.003);
        out[i] = static_cast<float>(s * v);
    }
}

void DrumSynth::Shaker(float v, std::vector<float>& out) {
    out.resize(static_cast<size_t>(0.12 * sr_));
    Biquad bp(Biquad::Kind::BandPass, sr_, 6200, 1.1);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        // Swells over 7 ms instead of striking. The max holds the decay at 1 until the swell is
        // complete.
        const double env = std::min(1.0, t / 0.007) * std::exp(-std::max(0.0, t - 0.007) / 0.028);
        out[i] = static_cast<float>(1.6 * bp.Process(Noise()) * env * v);
    }
}

void DrumSynth::Riser(float v, double seconds, std::vector<float>& out) {
    // Notes shorter than half a second still give a half-second riser, so the buffer can outlast
    // the note.
    seconds = std::max(0.5, seconds);
    out.resize(static_cast<size_t>(seconds * sr_));
    Biquad bp;
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;  // 0 .. 1 through the rise
        // The centre climbs by equal ratios, passing about 1775 Hz halfway from 350 to 9000.
        // Retuning every 32 samples saves work, and sample 0 is included because a default Biquad
        // passes its input unchanged.
        if (i % 32 == 0) bp.Set(Biquad::Kind::BandPass, sr_, 350.0 * std::pow(9000.0 / 350.0, x), 1.6);
        // The level grows with the square of the position, a quarter at halfway. It is loudest at
        // the very end, so the last 10 ms fades to avoid a click.
        const double env = x * x * std::min(1.0, (n - i) / (0.01 * sr_));
        out[i] = static_cast<float>(1.8 * bp.Process(Noise()) * env * v);
    }
}

}  // namespace ContentTools
