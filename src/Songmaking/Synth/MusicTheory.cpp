/*
 * Maps scale degrees to pitches through one table of semitone steps per mode. Chords stack every
 * second degree through DegreePitch and reduce to pitch classes, and NearestDegree inverts
 * DegreePitch by search. Nothing but constant tables is kept between calls.
 */
#include "Songmaking/Synth/MusicTheory.h"

#include <cmath>
#include <cstdlib>

namespace ContentTools {

const std::vector<int>& MusicTheory::ScaleSteps(int mode) {
    static const std::vector<int> kSteps[kModes] = {
        {0, 2, 4, 5, 7, 9, 11},  // major
        {0, 2, 3, 5, 7, 8, 10},  // natural minor
        {0, 2, 3, 5, 7, 9, 10},  // dorian: minor with a bright sixth
        {0, 2, 4, 5, 7, 9, 10},  // mixolydian: major with a flat seventh
        {0, 2, 4, 6, 7, 9, 11},  // lydian: major with a raised fourth
        {0, 1, 3, 5, 7, 8, 10},  // phrygian: minor with a flat second
    };
    // Wraps any mode into the table, negatives included: -1 gives 5, phrygian.
    return kSteps[(mode % kModes + kModes) % kModes];
}

const char* MusicTheory::ModeName(int mode) {
    static const char* kNames[kModes] = {"major", "minor", "dorian", "mixolydian", "lydian", "phrygian"};
    return kNames[(mode % kModes + kModes) % kModes];
}

bool MusicTheory::MinorThird(int mode) {
    return ScaleSteps(mode)[2] == 3;
}

int MusicTheory::DegreePitch(int tonicMidi, int mode, int degree) {
    const auto& s = ScaleSteps(mode);
    // Rounds down for negative degrees, so d stays in 0..6: degree -1 gives octave -1 and d 6, in
    // major one semitone below the tonic.
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return tonicMidi + 12 * octave + s[d];
}

std::vector<int> MusicTheory::ChordTones(int key, int mode, int degree, bool seventh) {
    std::vector<int> tones;
    // Key 9 in natural minor, degree 0, gives 9, 0, 4, and then 7 with the seventh.
    for (int i = 0; i < (seventh ? 4 : 3); ++i)
        tones.push_back(((DegreePitch(key, mode, degree + 2 * i) % 12) + 12) % 12);
    return tones;
}

bool MusicTheory::InChord(int pitch, const std::vector<int>& tones) {
    const int pc = ((pitch % 12) + 12) % 12;
    for (int t : tones)
        if (t == pc) return true;
    return false;
}

int MusicTheory::NearestDegree(int tonicMidi, int mode, int pitch) {
    int best = 0, bestDist = 1000;
    for (int d = -21; d <= 28; ++d) {
        int dist = std::abs(DegreePitch(tonicMidi, mode, d) - pitch);
        // Strict, so the lower degree wins a tie; pitches beyond degrees -21..28 get the nearer
        // end.
        if (dist < bestDist) {
            bestDist = dist;
            best = d;
        }
    }
    return best;
}

double MusicTheory::MidiToHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

}  // namespace ContentTools
