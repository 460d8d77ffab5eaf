/*
 * Converts between scale degrees and MIDI pitches within a major or natural minor key. Chords and
 * the nearest-degree search both go through DegreePitch, which adds a step from ScaleSteps to
 * whole octaves. Chord membership compares pitch classes 0 to 11, so the octave is ignored.
 */
#include "synth/MusicTheory.h"

#include <cmath>
#include <cstdlib>

namespace ContentTools {

const std::vector<int>& MusicTheory::ScaleSteps(bool minor) {
    static const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
    static const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
    return minor ? kMinor : kMajor;
}

int MusicTheory::DegreePitch(int tonicMidi, bool minor, int degree) {
    const auto& s = ScaleSteps(minor);
    // Rounds down, not toward zero, to keep d in 0..6: degree -1 gives octave -1 and d 6.
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return tonicMidi + 12 * octave + s[d];
}

std::vector<int> MusicTheory::ChordTones(int key, bool minor, int degree, bool seventh) {
    std::vector<int> tones;
    for (int i = 0; i < (seventh ? 4 : 3); ++i)
        tones.push_back(((DegreePitch(key, minor, degree + 2 * i) % 12) + 12) % 12);
    return tones;
}

bool MusicTheory::InChord(int pitch, const std::vector<int>& tones) {
    const int pc = ((pitch % 12) + 12) % 12;
    for (int t : tones)
        if (t == pc) return true;
    return false;
}

int MusicTheory::NearestDegree(int tonicMidi, bool minor, int pitch) {
    int best = 0, bestDist = 1000;
    for (int d = -21; d <= 28; ++d) {
        int dist = std::abs(DegreePitch(tonicMidi, minor, d) - pitch);
        // On a tie the lower degree stays: pitch 61 over tonic 60 in major gives 0.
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
