#pragma once
#include "Songmaking/Charts/OnsetAnalysis.h"
#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// The short listen the song list plays of a song: a cut of it, faded in and out. One rule for the
// content build's previews and the game's own import.
class SongPreview {
public:
    static constexpr double kSeconds = 30.0;
    static constexpr int kKbps = 128;
    // `seconds` from `startSeconds` (moved back to fit in the song), faded in and out.
    static StereoBuffer Cut(const StereoBuffer& full, double startSeconds, double seconds = kSeconds);
    // Where the preview of an imported song starts: its first full part, else a quarter in.
    static double ImportedStart(const OnsetAnalysis& analysis, const StereoBuffer& heard);
};

}  // namespace ContentTools
