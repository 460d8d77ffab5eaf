#pragma once
#include <vector>

#include "Songmaking/Synth/Rng.h"
#include "Songmaking/Synth/Score.h"
#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// The sound of one song's pitched parts.
struct TonePatch {
    double bassSaw = 0.5, bassSquare = 0.5, bassSub = 0.5, bassCutoff = 220, bassEnvHz = 1800,
           bassEnvDecay = 0.08;
    double bassRes = 0.35, bassDrive = 1.4;
    bool reese = false;
    double padCutoff = 1800, padAttack = 0.35, padRelease = 0.9, padDetuneCents = 12;
    double chordCutoff = 450, chordEnvHz = 5000, chordEnvDecay = 0.09, chordDecay = 0.25,
           chordDetuneCents = 9;
    int chordVoices = 3;
    double arpCutoff = 600, arpEnvHz = 4200, arpDecay = 0.16;
    double leadCutoff = 1400, leadEnvHz = 3800, leadPulse = 0.5, leadSaw = 0.6, leadVibrato = 0.15;
    // What plays the lead: 0 saws and a pulse through a filter, 1 a round flute-like tone, 2 a bare
    // pulse (the 8-bit console's), 3 a plucked saw, 4 an FM bell, 5 a stack of detuned saws.
    int leadVoice = 0;
    // The bass: 0 saw and square through a filter (or the reese), 1 a sine sub, 2 a stepped
    // triangle (8-bit), 3 a plucked FM bass (slap).
    int bassVoice = 0;
    // Chord stabs: 0 filtered saws, 1 a drawbar organ, 2 bare pulses.
    int chordVoice = 0;
    bool chipArp = false;  // the arpeggio as a bare pulse

    static TonePatch For(Style style, Rng& rng);
};

// Renders pitched notes: bass (with sub and filter envelope, or a detuned reese), wide detuned
// pads, plucked chord stabs, arpeggio plucks, an FM electric piano and a lead with vibrato.
class ToneSynth {
public:
    ToneSynth(int sampleRate, const TonePatch& patch, uint64_t seed);

    // One note from its start, release tail included, into `left` and `right` (resized).
    void Render(const NoteEvent& note, double secondsPerBeat, std::vector<float>& left,
                std::vector<float>& right);

private:
    void Bass(double hz, double seconds, float v, std::vector<float>& l);
    void Pad(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r);
    void Chord(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r);
    void Arp(double hz, double seconds, float v, std::vector<float>& l);
    void Keys(double hz, double seconds, float v, std::vector<float>& l, std::vector<float>& r);
    void Lead(double hz, double seconds, float v, std::vector<float>& l);

    int sr_;
    TonePatch p_;
    Rng rng_;
};

}  // namespace ContentTools
