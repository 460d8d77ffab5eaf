#pragma once
#include "Songmaking/Charts/Chart.h"
#include "Songmaking/Charts/ChartSource.h"

namespace ContentTools {

// Turns the moments of a piece of music into a playable chart:
// - one hop per chosen moment, at its exact millisecond; when moments crowd closer than the
//   minimum gap, the more important one wins (a downbeat kick over an off-beat hat);
// - the minimum gap shrinks at every step of difficulty (about 560 ms at 1 down to 170 ms at 5,
//   each a musical division of the beat where one fits), never below a floor a thumb can follow;
// - nothing before the three lead-in tiles have passed;
// - three stars spread through the chart, sliders on held lead notes, a roll as one multi-hit
//   tile, coins in the full parts, Boom markers on the big accents;
// - lead notes in the full parts carry a lane (and sometimes an offset) from their pitch, so the
//   ball follows the melody; quiet parts get gently moving tiles.
class ChartGenerator {
public:
    static constexpr int kMinDifficulty = 1;
    static constexpr int kMaxDifficulty = 5;
    static constexpr double kFloorGapMs = 150;
    static constexpr int kLeadInBeats = 3;
    static constexpr int kStars = 3;

    static double MinGapMs(double bpm, int difficulty);
    // Most hops in any four beats at a tempo, for charts that cap their density.
    static int MaxPerBar(int difficulty, double bpm);
    static Chart Generate(const ChartSource& source, int difficulty);
};

}  // namespace ContentTools
