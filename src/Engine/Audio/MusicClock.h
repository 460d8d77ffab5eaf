#pragma once
#include <cstdint>
#include <deque>

#include "Engine/Audio/PositionReport.h"
#include "Engine/Core/Ref.h"

namespace Engine {

class AudioSource;

// The playback position of a source, fine enough to judge landings by. The mixer states a
// source's position once per rendered block (every 5 to 20 ms); between those statements the
// clock runs on the backend's steady clock along a line fitted through the recent statements,
// so callback jitter and a device crystal that drifts from ours do not show.
//
// - Never runs backwards, except when the source seeks, restarts or loops round.
// - Stays within kTolerance (seconds of playback at pitch 1, so × pitch in clip time) of the
//   latest statement carried forward: where the line strays further, the clock snaps back to
//   that band (holding still rather than stepping back). A lone statement off the line is taken
//   for callback noise and left out of it; several in a row, or one far off, restart the line.
// - Never runs more than kTolerance past the end of the last rendered block: a stalled device
//   stops the clock.
// - Exact (equal to the source's time) right after a seek, a pause, an unpause or a stop, and
//   whenever the source is not playing.
// The output latency is reported separately: what is heard now was at time() − latency × pitch.
class MusicClock {
public:
    static constexpr double kTolerance = 0.002;  // seconds of backend clock
    static constexpr double kFitWindow = 0.5;    // seconds of statements the line is fitted to
    // A statement off the line is left out as callback noise, unless it is this many in a row
    // or further off than kJumpFactor × the tolerance.
    static constexpr int kOutliersToSnap = 3;
    static constexpr double kJumpFactor = 8.0;

    explicit MusicClock(AudioSource* source = nullptr);
    void SetSource(AudioSource* source);
    AudioSource* source() const { return source_.get(); }

    // Position in seconds of the clip (wraps when the clip loops).
    double time();
    // Position in seconds since playback started, loops unwrapped.
    double continuousTime();
    // Seconds between a sample being rendered and being heard.
    double outputLatency() const;
    // Times the clock had to snap to a statement (diagnostics).
    int64_t snaps() const { return snaps_; }

    // One reading for a backend time and statement (what time() does with the live ones).
    double Update(const PositionReport& report, double now);

private:
    void Reset();
    bool Fit(double rate, double& slope, double& intercept, double& t0) const;

    Ref<AudioSource> source_;
    struct Point {
        double t, pos;
    };
    std::deque<Point> points_;
    uint64_t generation_ = 0;
    bool advancing_ = false;
    double lastReportTime_ = -1.0;
    double lastRate_ = 0.0;
    double last_ = 0.0;  // last position given out (frames, unwrapped)
    bool haveLast_ = false;
    PositionReport report_;
    int64_t snaps_ = 0;
    int outliers_ = 0;
};

}  // namespace Engine
