#pragma once
#include <string>
#include <vector>

#include "Songmaking/Charts/ChartSource.h"

namespace ContentTools {

// What we hear in a player's own song: its tempo and beat grid, the onsets of its sounds (with
// strength, low band and, where there is a clear one, pitch and how long it is held), and which
// bars are quiet or full. Made by OnsetAnalyzer; kept beside the song as JSON.
struct OnsetAnalysis {
    struct Onset {
        double ms = 0;
        float strength = 0;
        int pitch = 0;     // MIDI, 0 where no steady pitch was heard
        float low = 0;     // how much its low band rises (kicks, bass), any scale
        float holdMs = 0;  // how long its pitch is held
    };
    double bpm = 0;
    double firstBeatMs = 0;  // phase of the beat grid
    double durationMs = 0;
    std::vector<Onset> onsets;
    std::vector<Span> calm;
    std::vector<Span> full;

    std::string ToJson() const;
    static bool FromJson(const std::string& text, OnsetAnalysis& out, std::string& error);
    // The chart generator's view: onsets as moments (on-beat ones first), rolls of fast even hits,
    // the onsets that open full parts as accents.
    ChartSource ToChartSource() const;
};

}  // namespace ContentTools
