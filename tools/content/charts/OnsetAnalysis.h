#pragma once
#include <string>
#include <vector>

#include "charts/ChartSource.h"
#include "synth/StereoBuffer.h"

namespace ContentTools {

// What we hear in a player's own song: its tempo and beat grid, the onsets of its sounds (with
// strength and, where there is a clear one, pitch), and which bars are quiet or full.
struct OnsetAnalysis {
    struct Onset {
        double ms = 0;
        float strength = 0;
        int pitch = 0;  // MIDI, 0 where no steady pitch was heard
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

// Tempo and onset detection with aubio, refined on the waveform: onset times are moved to the
// start of each attack, and the beat period is fitted by least squares over the onsets that fall
// on the beat, so a steady track's tempo comes out within a small fraction of a beat per minute.
class OnsetAnalyzer {
public:
    static constexpr double kMinSeconds = 20.0;
    static constexpr int kMinBeats = 16;

    // False with a message a player can act on: too short, silent, or no steady beat.
    static bool Analyze(const StereoBuffer& audio, OnsetAnalysis& out, std::string& error);
};

}  // namespace ContentTools
