#pragma once
#include "Songmaking/Synth/Score.h"
#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// Composes a song from its recipe: a form of sections (intro, build, drop, break, outro), a chord
// progression in a key, drums in the style's groove, a bass on the chord roots, pads and stabs or
// arpeggios on the chords, and a lead whose hook is built from chord tones and comes back in
// every drop. Everything is on a sixteenth grid except the swing of the hats, so the charts made
// from the score land exactly on what you hear.
class Arranger {
public:
    // Forms: 0 club, 1 pop, 2 A A B A, 3 slow burn.
    static constexpr int kForms = 4;
    static Score Compose(const SongRecipe& recipe);

    // Bars the form will have for a length and tempo (a multiple of four, at least 24).
    static int TargetBars(double lengthSeconds, double bpm);
};

}  // namespace ContentTools
