#pragma once
#include <map>
#include <tuple>
#include <vector>

#include "Songmaking/Synth/Rng.h"
#include "Songmaking/Synth/Score.h"
#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// The tuning of one song's drum kit.
struct DrumKit {
    double kickStartHz = 160, kickEndHz = 50, kickPitchDecay = 0.035, kickDecay = 0.28, kickDrive = 1.6;
    double kickClick = 0.25;
    double snareToneHz = 185, snareToneDecay = 0.05, snareNoiseDecay = 0.15, snareTone = 0.5;
    double hatTone = 1.0, closedHatDecay = 0.035, openHatDecay = 0.26;
    double clapDecay = 0.11;
    bool chip = false;  // the 8-bit console's drums: a pulse that drops in pitch, bare noise

    static DrumKit For(Style style, Rng& rng);
    // Tunes the kick's body to the song's tonic and the snare to its fifth, so the drums sit in
    // the key instead of against it.
    void TuneTo(int key);
};

// Synthesises one drum hit at a time: a kick with a falling pitch and a click, snares of tone and
// noise, claps of noise bursts, metallic hats and cymbals, rims, shakers and noise risers.
class DrumSynth {
public:
    DrumSynth(int sampleRate, const DrumKit& kit, uint64_t seed);

    // The hit, from its start, in `out` (resized to the hit's length). `lengthSeconds` matters
    // for the riser and the open hat's choke only.
    void Render(Instrument inst, float velocity, double lengthSeconds, std::vector<float>& out);

    // Hits of one kind rotate through this many takes, each synthesised once: a fresh take per
    // hit would cost a second of work per second of music and sound no different.
    static constexpr int kTakes = 4;

private:
    void RenderTake(Instrument inst, double lengthSeconds, std::vector<float>& out);
    void Kick(float v, std::vector<float>& out);
    void Snare(float v, std::vector<float>& out);
    void Clap(float v, std::vector<float>& out);
    void Hat(float v, double decay, double maxSeconds, std::vector<float>& out);
    void Crash(float v, std::vector<float>& out);
    void Rim(float v, std::vector<float>& out);
    void Shaker(float v, std::vector<float>& out);
    void Riser(float v, double seconds, std::vector<float>& out);
    float Noise() { return static_cast<float>(rng_.Uniform() * 2.0 - 1.0); }
    // The console's noise channel: a new random level every few samples, not every sample.
    float ChipNoise(size_t i) {
        if (i % 4 == 0) chipLevel_ = Noise();
        return chipLevel_;
    }
    float chipLevel_ = 0;

    int sr_;
    DrumKit kit_;
    Rng rng_;
    // (instrument, length in ms, take) -> the take at full velocity
    std::map<std::tuple<int, int, int>, std::vector<float>> takes_;
    std::map<int, int> nextTake_;
};

}  // namespace ContentTools
