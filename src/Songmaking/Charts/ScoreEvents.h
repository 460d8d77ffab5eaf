#pragma once
#include "Songmaking/Charts/ChartSource.h"
#include "Songmaking/Synth/Score.h"

namespace ContentTools {

// Reads the hop-worthy moments out of a score: kicks (downbeats first), lead note onsets with
// their pitch and length, backbeat snares and claps, chord changes in the quiet parts, snare
// rolls, and the crashes that mark the sections.
class ScoreEvents {
public:
    static ChartSource FromScore(const Score& score);
    static double BeatToMs(double beat, double bpm) { return beat * 60000.0 / bpm; }
};

}  // namespace ContentTools
