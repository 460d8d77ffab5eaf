#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// The beat grid of a song from its onsets: the period, its phase and the bar's first beat.
//
// The period is the one at which the onsets stay in phase over the whole song: for a trial
// period P every onset is a point on the circle (its time modulo P), and the length of the mean
// of those points at P, P/2, P/3 and P/4 (the beat, its eighths, triplets and sixteenths) is
// high only where the grid does not drift. A swung or shuffled part sits at a fixed place in
// the beat, so it stays in phase too; a tempo between whole numbers is found as well as any.
// Which level is the beat (90 or 180 for the same eighths) is chosen from the periodicity of
// the onset strengths and where the low sounds (kicks) fall.
class TempoEstimator {
public:
    struct Onset {
        double ms = 0;
        double strength = 0;  // any scale
        double low = 0;       // strength of its low band (kick, bass), any scale
    };
    struct Grid {
        double bpm = 0;
        double firstBeatMs = 0;  // the first beat at or after 0, on a bar's first beat
        double coherence = 0;    // 0..1: how well the onsets keep to the grid
    };
    static constexpr double kMinBpm = 70, kMaxBpm = 180;

    // False when the onsets follow no steady grid.
    static bool Estimate(const std::vector<Onset>& onsets, double durationMs, Grid& out, std::string& error);

    // Phase coherence of the onsets at a period: the length of the weighted mean of their
    // phases, summed in square over the beat and its divisions (1, 2, 3 and 4 per beat).
    static double Coherence(const std::vector<Onset>& onsets, double periodMs, double* phaseMs = nullptr);
};

}  // namespace ContentTools
