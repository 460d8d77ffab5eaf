#include "Engine/Audio/MusicClock.h"

#include <algorithm>
#include <cmath>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"

namespace Engine {

MusicClock::MusicClock(AudioSource* source) : source_(source) {}

void MusicClock::SetSource(AudioSource* source) {
    source_ = source;
    Reset();
    generation_ = 0;
}

void MusicClock::Reset() {
    points_.clear();
    haveLast_ = false;
    lastReportTime_ = -1.0;
}

bool MusicClock::Fit(double rate, double& slope, double& intercept, double& t0) const {
    if (points_.size() < 3 || points_.back().t - points_.front().t <= 0.0) return false;
    // Least squares through the statements, relative to the first for precision.
    t0 = points_.front().t;
    const double p0 = points_.front().pos;
    double st = 0, sp = 0, stt = 0, stp = 0;
    for (const Point& q : points_) {
        double t = q.t - t0, p = q.pos - p0;
        st += t;
        sp += p;
        stt += t * t;
        stp += t * p;
    }
    const double n = static_cast<double>(points_.size());
    const double den = n * stt - st * st;
    if (den <= 0.0) return false;
    // A device's crystal runs a little fast or slow against ours, never wildly.
    slope = std::clamp((n * stp - st * sp) / den, 0.9 * rate, 1.1 * rate);
    intercept = p0 + sp / n - slope * (st / n);
    return true;
}

double MusicClock::Update(const PositionReport& r, double now) {
    report_ = r;
    if (!r.advancing || r.rate <= 0.0) {
        // Held: the statement is the position, exactly.
        generation_ = r.generation;
        advancing_ = false;
        Reset();
        last_ = r.position;
        haveLast_ = true;
        return last_;
    }
    if (r.generation != generation_ || !advancing_ || r.rate != lastRate_) {
        // Playback (re)started, seeked or changed speed: a new line from here.
        const bool continuous = r.generation == generation_;
        generation_ = r.generation;
        advancing_ = true;
        points_.clear();
        lastReportTime_ = -1.0;
        outliers_ = 0;
        if (!continuous) haveLast_ = false;
    }
    lastRate_ = r.rate;
    const double band = kTolerance * r.rate;
    const bool fresh = r.time != lastReportTime_;
    if (fresh) lastReportTime_ = r.time;

    // The latest statement carried forward, a little past the end of what that block rendered
    // and no further: when blocks stop coming, so does the music.
    const double reach = r.span + kTolerance;
    const double stated = r.position + std::clamp(now - r.time, 0.0, reach) * r.rate;
    const double ceiling = r.position + reach * r.rate;

    double slope = 0.0, intercept = 0.0, t0 = 0.0;
    bool line = Fit(r.rate, slope, intercept, t0);
    if (fresh) {
        const double residual = line ? r.position - (intercept + slope * (r.time - t0)) : 0.0;
        if (std::fabs(residual) <= band) {
            outliers_ = 0;
        } else if (std::fabs(residual) <= kJumpFactor * band && ++outliers_ < kOutliersToSnap) {
            // One late or early callback is noise: leave it out of the line.
        } else {
            // Statements keep leaving the line (a device that stalled and came back, a crystal far
            // off) or jumped: start the line again from here.
            ++snaps_;
            outliers_ = 0;
            points_.clear();
            line = false;
        }
        if (outliers_ == 0) {
            points_.push_back({r.time, r.position});
            while (points_.size() > 2 && (r.time - points_.front().t > kFitWindow || points_.size() > 256))
                points_.pop_front();
            line = Fit(r.rate, slope, intercept, t0);
        }
    }
    const double estimate = line ? intercept + slope * (now - t0) : stated;
    // Never further than the tolerance from the statement: the line smooths callback jitter,
    // it does not get to disagree with the mixer about where the music is.
    double out = std::clamp(estimate, stated - band, std::min(stated + band, ceiling));
    if (haveLast_ && out < last_) out = last_;  // never backwards
    last_ = out;
    haveLast_ = true;
    return out;
}

double MusicClock::continuousTime() {
    AudioSource* s = source_.get();
    if (!s) return 0.0;
    PositionReport r = s->positionReport();
    auto* sys = App::Exists() ? App::Current().FindSystem<AudioSystem>() : nullptr;
    double now = sys ? sys->Now() : 0.0;
    double pos = Update(r, now);
    return r.frequency > 0 ? pos / r.frequency : 0.0;
}

double MusicClock::time() {
    AudioSource* s = source_.get();
    if (!s) return 0.0;
    PositionReport r = s->positionReport();
    auto* sys = App::Exists() ? App::Current().FindSystem<AudioSystem>() : nullptr;
    double now = sys ? sys->Now() : 0.0;
    double pos = Update(r, now);
    if (r.frequency <= 0) return 0.0;
    if (!r.advancing) return r.clipPosition / r.frequency;  // exactly the source's own time
    // Back into the clip: the statement knows how many loops lie behind it.
    pos -= r.position - r.clipPosition;
    if (r.length > 0) {
        const auto length = static_cast<double>(r.length);
        if (r.loop)
            pos = std::fmod(pos, length);
        else
            pos = std::min(pos, length);
    }
    return pos / r.frequency;
}

double MusicClock::outputLatency() const {
    auto* sys = App::Exists() ? App::Current().FindSystem<AudioSystem>() : nullptr;
    return sys ? sys->outputLatency() : 0.0;
}

}  // namespace Engine
