#pragma once
#include <vector>

#include "Songmaking/Synth/Score.h"

namespace ContentTools {

// How much two scores of the catalogue sound alike in their drums, and how much one score
// repeats itself.
class ScoreVariety {
public:
    // For each drum (the crash left out: it marks sections, not the groove) and each sixteenth
    // of the bar, the share of the song's bars with a hit there.
    static std::vector<double> DrumGrid(const Score& score);
    // Pearson's r of two grids (0 when either is flat).
    static double Correlation(const std::vector<double>& a, const std::vector<double>& b);
    // The share of four-bar phrases whose notes (instrument, sixteenth within the phrase, pitch)
    // are exactly those of an earlier phrase.
    static double PhraseRepetition(const Score& score);
};

}  // namespace ContentTools
