/*
 * Turns taps on a looping click track into a typical lateness and a measure of its steadiness.
 * SetClicks has to come first, since it derives the loop length and smallest gap that the lookups
 * and AddTap rely on; until then lookups return nothing and taps are refused. AddTap stores signed
 * differences, positive for a late tap, and the statistics are worked out afresh from them at each
 * call.
 */
#include "Screens/OffsetCalibration.h"

#include <algorithm>
#include <cmath>

void OffsetCalibration::SetClicks(std::vector<double> clicks, double loopLength) {
    std::sort(clicks.begin(), clicks.end());
    clicks.erase(std::remove_if(clicks.begin(), clicks.end(),
                                [loopLength](double c) { return c < 0 || c >= loopLength; }),
                 clicks.end());
    clicks_ = std::move(clicks);
    loop_ = clicks_.empty() ? 0 : loopLength;
    gap_ = loop_;
    for (size_t i = 0; i < clicks_.size(); ++i) {
        const double next = i + 1 < clicks_.size() ? clicks_[i + 1] : clicks_.front() + loop_;
        // The last click is measured against the first of the next loop: clicks at 0, 0.5 and 1.5
        // in a loop of 2 give 0.5. A single click keeps the whole loop as its gap. Duplicates are
        // passed over, because a gap of zero would make AddTap refuse every tap.
        if (next - clicks_[i] > 0) gap_ = std::min(gap_, next - clicks_[i]);
    }
    Reset();
}

void OffsetCalibration::Reset() {
    deltas_.clear();
}

std::optional<double> OffsetCalibration::NearestClick(double t) const {
    if (clicks_.empty() || !(loop_ > 0)) return std::nullopt;
    const double loopStart = std::floor(t / loop_) * loop_;
    double best = 0, bestDistance = -1;
    // The nearest may lie in this loop, the one before (its last click) or the next (its first).
    for (double base : {loopStart - loop_, loopStart, loopStart + loop_}) {
        for (double c : clicks_) {
            const double d = std::fabs(t - (base + c));
            // The strict comparison keeps the earlier click when two are equally near.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = base + c;
            }
        }
    }
    return best;
}

std::optional<OffsetCalibration::Around> OffsetCalibration::ClicksAround(double t) const {
    if (clicks_.empty() || !(loop_ > 0)) return std::nullopt;
    const long loop = static_cast<long>(std::floor(t / loop_));
    const double base = loop * loop_;
    const long n = static_cast<long>(clicks_.size());
    // The last click of this loop at or before t; before the first, the last of the loop before.
    long i =
        static_cast<long>(std::upper_bound(clicks_.begin(), clicks_.end(), t - base) - clicks_.begin()) - 1;
    Around a;
    // Before the loop's first click i is -1, which still counts correctly. With clicks at 0.5 and
    // 1.0 in a loop of 2, a moment of 2.2 gives loop 1 and index 1 x 2 - 1 = 1, the click at 1.0;
    // the next is at 2.5.
    a.index = loop * n + i;
    a.previous = i >= 0 ? base + clicks_[i] : base - loop_ + clicks_.back();
    a.next = i + 1 < n ? base + clicks_[i + 1] : base + loop_ + clicks_.front();
    return a;
}

bool OffsetCalibration::AddTap(double tapTime) {
    if (full() || tapTime < firstCounted_) return false;
    const std::optional<double> click = NearestClick(tapTime);
    if (!click) return false;
    const double delta = tapTime - *click;
    // With a gap of 0.5 s the limit is 0.225 s: a tap 0.2 s off counts, one 0.23 s off does not.
    if (std::fabs(delta) >= kMaxDistanceShare * gap_) return false;
    deltas_.push_back(delta * 1000.0);
    return true;
}

double OffsetCalibration::Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    // The vector is the caller's copy, so reordering it leaves the tapping order alone. Everything
    // before mid is now no larger than the value there, so the largest of that part is the lower
    // middle: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

double OffsetCalibration::MedianMs() const {
    return Median(deltas_);
}

double OffsetCalibration::SpreadMs() const {
    if (deltas_.empty()) return 0;
    const double m = MedianMs();
    std::vector<double> distances;
    distances.reserve(deltas_.size());
    for (double d : deltas_) distances.push_back(std::fabs(d - m));
    // Differences of 10, 20 and 60 have median 20 and distances 10, 0 and 40, whose median 10
    // gives 14.826; the stray 60 hardly matters.
    return 1.4826 * Median(std::move(distances));
}

int OffsetCalibration::OfferedOffsetMs(int minMs, int maxMs) const {
    const long rounded = std::lround(MedianMs());
    // The range must have minMs no greater than maxMs. Without taps the median is 0, which is
    // clamped like any other value.
    return static_cast<int>(std::clamp<long>(rounded, minMs, maxMs));
}
