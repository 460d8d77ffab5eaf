#pragma once
#include "Songmaking/Charts/Chart.h"
#include "Songmaking/Charts/OnsetAnalysis.h"
#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// The chart of an imported song, one rule for the content build and the game's own import: the
// analysis's moments, kept to those a listener hears as a hit in the music as it will be played
// (the encoded MP3, decoded), at a difficulty.
class ImportedChart {
public:
    static Chart Make(const OnsetAnalysis& analysis, const StereoBuffer& heard, int difficulty);
};

}  // namespace ContentTools
