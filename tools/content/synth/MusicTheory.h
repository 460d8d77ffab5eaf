#pragma once
#include <vector>

namespace ContentTools {

// Scales and chords in a key, by scale degree (0 = tonic; degrees below 0 or above 6 move by
// octaves).
class MusicTheory {
public:
    static const std::vector<int>& ScaleSteps(bool minor);
    // MIDI pitch of a degree, counting from the tonic at `tonicMidi`.
    static int DegreePitch(int tonicMidi, bool minor, int degree);
    // Pitch classes of the chord built in thirds on a degree, root first.
    static std::vector<int> ChordTones(int key, bool minor, int degree, bool seventh);
    // Whether a MIDI pitch is one of the chord's pitch classes.
    static bool InChord(int pitch, const std::vector<int>& tones);
    // Degree index (in the key's scale, any octave) nearest to a MIDI pitch.
    static int NearestDegree(int tonicMidi, bool minor, int pitch);
    static double MidiToHz(double midi);
};

}  // namespace ContentTools
