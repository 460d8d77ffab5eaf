#pragma once
#include <optional>
#include <vector>

// The sums of the audio offset calibration: the player taps along to a click track, each tap is
// set against the click nearest to it, and the median of those differences is the player's own
// lateness (what the run's "PlayerAudioOffset" takes). The median leaves a stray tap or two out of
// account; the spread says how steady the taps were, so a sloppy round can be told and redone.
//
// Times are seconds on the click track's own clock, loops unwrapped: a click at `clicks[i]` of
// loop L is heard at L x loopLength + clicks[i]. A tap is given as the moment the player tapped,
// on the same clock, with what lies between the track's clock and the ear (the device's output
// latency) already taken off, and the input's own delay too where the platform reports it.
class OffsetCalibration {
public:
    static constexpr int kMinTaps = 16;  // before an offset is offered
    static constexpr int kMaxTaps = 32;  // the round ends here
    // Taps this far from every click (or further) are not counted: a double tap or a stray touch.
    static constexpr double kMaxDistanceShare = 0.45;  // of the gap between two clicks
    // A spread at or below this (milliseconds) counts as steady.
    static constexpr double kSteadySpreadMs = 20.0;

    // The clicks of one loop (ascending, in [0, loopLength)) and the loop's length. Starts a
    // new round.
    void SetClicks(std::vector<double> clicks, double loopLength);
    // Forgets the taps.
    void Reset();
    // Taps before this moment are not counted (the count-in).
    void SetFirstCountedTime(double t) { firstCounted_ = t; }

    // Counts a tap; false when it is not counted (no clicks yet, before the count-in ends, too
    // far from every click, or the round is full).
    bool AddTap(double tapTime);
    // The nearest click to a moment, on the unwrapped clock (nothing without clicks).
    std::optional<double> NearestClick(double t) const;
    // The last click at or before a moment and the one after it; `index` counts the clicks from
    // the track's start (click i of loop L is L x clicks + i).
    struct Around {
        double previous = 0, next = 0;
        long index = 0;
    };
    std::optional<Around> ClicksAround(double t) const;

    int taps() const { return static_cast<int>(deltas_.size()); }
    bool full() const { return taps() >= kMaxTaps; }
    bool ready() const { return taps() >= kMinTaps; }
    // Tap minus click of every counted tap, milliseconds, in tapping order.
    const std::vector<double>& deltasMs() const { return deltas_; }
    // The median of the differences, milliseconds (0 without taps).
    double MedianMs() const;
    // How far the taps stray from their median: the median of the distances from it, scaled to
    // read as a standard deviation of evenly scattered taps (1.4826 x the median absolute
    // deviation), milliseconds.
    double SpreadMs() const;
    bool steady() const { return SpreadMs() <= kSteadySpreadMs; }
    // The offset to offer: the median rounded to whole milliseconds, within the setting's range.
    int OfferedOffsetMs(int minMs, int maxMs) const;

    static double Median(std::vector<double> values);

private:
    std::vector<double> clicks_;
    double loop_ = 0;
    double gap_ = 0;  // the smallest gap between two clicks, loops included
    double firstCounted_ = 0;
    std::vector<double> deltas_;
};
