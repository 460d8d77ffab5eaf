#pragma once
#include <vector>

namespace ContentTools {

// Scales and chords in a key, by scale degree (0 = tonic; degrees below 0 or above 6 move by
// octaves). A mode is one of kMajor .. kPhrygian (so `false` is major and `true` minor).
class MusicTheory {
public:
    static constexpr int kMajor = 0, kMinor = 1, kDorian = 2, kMixolydian = 3, kLydian = 4, kPhrygian = 5;
    static constexpr int kModes = 6;
    static const char* ModeName(int mode);
    // Whether a mode's third is minor (its chords and progressions are those of minor keys).
    static bool MinorThird(int mode);

    static const std::vector<int>& ScaleSteps(int mode);
    // MIDI pitch of a degree, counting from the tonic at `tonicMidi`.
    static int DegreePitch(int tonicMidi, int mode, int degree);
    // Pitch classes of the chord built in thirds on a degree, root first.
    static std::vector<int> ChordTones(int key, int mode, int degree, bool seventh);
    // Whether a MIDI pitch is one of the chord's pitch classes.
    static bool InChord(int pitch, const std::vector<int>& tones);
    // Degree index (in the key's scale, any octave) nearest to a MIDI pitch.
    static int NearestDegree(int tonicMidi, int mode, int pitch);
    static double MidiToHz(double midi);
};

}  // namespace ContentTools
