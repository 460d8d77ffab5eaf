#include "Songmaking/Charts/ChartGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace ContentTools {
namespace {

// Moments closer than this are one moment (a kick and a lead note on the same sixteenth).
constexpr double kSameMomentMs = 1.0;

struct Candidate {
    double timeMs = 0;
    int priority = 0;
    bool lead = false;
    int pitch = 0;
    double lengthMs = 0;
    bool roll = false;
    double rollIntervalMs = 0;
    double rollLengthMs = 0;
};

std::vector<Candidate> Merge(std::vector<HopEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const HopEvent& a, const HopEvent& b) { return a.timeMs < b.timeMs; });
    std::vector<Candidate> out;
    for (size_t i = 0; i < events.size();) {
        Candidate c;
        c.timeMs = events[i].timeMs;
        int kinds = 0;
        size_t j = i;
        for (; j < events.size() && events[j].timeMs - events[i].timeMs < kSameMomentMs; ++j) {
            const HopEvent& e = events[j];
            c.priority = std::max(c.priority, e.priority);
            ++kinds;
            if (e.kind == HopKind::Lead && (!c.lead || e.pitch > c.pitch)) {
                c.lead = true;
                c.pitch = e.pitch;
                c.lengthMs = std::max(c.lengthMs, e.lengthMs);
            }
            if (e.kind == HopKind::Roll) {
                c.roll = true;
                c.rollIntervalMs = e.rollIntervalMs;
                c.rollLengthMs = e.rollLengthMs;
            }
        }
        // Two parts hitting together make a stronger moment than either alone.
        if (kinds > 1) c.priority += 1;
        out.push_back(c);
        i = j;
    }
    return out;
}

bool InAny(const std::vector<Span>& spans, double t) {
    for (const auto& s : spans)
        if (s.Contains(t)) return true;
    return false;
}

std::string OffsetText(double offset) {
    // Quarter steps are enough to read and keep the text short.
    const double q = std::round(offset * 4.0) / 4.0;
    if (std::fabs(q) < 1e-9) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", q);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

double ChartGenerator::MinGapMs(double bpm, int difficulty) {
    // Each level aims at a gap in milliseconds and takes the musical division of the beat
    // nearest to it, always shorter than the level below: at any tempo every step up is harder,
    // and the floor is reached only at the top.
    static const double kTargetMs[] = {560, 420, 310, 230, 170};
    static const double kDivisions[] = {2.0, 1.5, 1.0, 0.75, 0.5, 0.375, 0.25};
    const double beat = 60000.0 / bpm;
    const int d = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty);
    double prev = 1e18, gap = 0;
    for (int level = 1; level <= d; ++level) {
        double best = 0, bestCost = 1e18;
        for (double div : kDivisions) {
            const double ms = div * beat;
            if (ms < kFloorGapMs - 1e-9 || ms >= prev - 1e-9) continue;
            const double cost = std::fabs(std::log(ms / kTargetMs[level - 1]));
            if (cost < bestCost) {
                bestCost = cost;
                best = ms;
            }
        }
        gap = best > 0 ? best : std::max(kFloorGapMs, prev * 0.8);
        prev = gap;
    }
    return gap;
}

int ChartGenerator::MaxPerBar(int difficulty, double bpm) {
    // What composed charts of each difficulty hold in a full part, in four beats and, at fast
    // tempos, in time: a drum-and-bass drop is not six hops a bar.
    static const int kPerBar[] = {3, 4, 4, 5, 6};
    static const double kPerSecond[] = {1.6, 2.0, 2.4, 2.8, 3.2};
    const int d = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty) - 1;
    const double barSeconds = 4 * 60.0 / std::max(1.0, bpm);
    return std::max(2, std::min(kPerBar[d], static_cast<int>(kPerSecond[d] * barSeconds)));
}

Chart ChartGenerator::Generate(const ChartSource& src, int difficulty) {
    Chart chart;
    const double beatMs = src.BeatMs();
    const double gap = MinGapMs(src.bpm, difficulty);
    chart.minGapMs = gap;
    chart.startTime = 0;
    chart.endTime = static_cast<int>(std::floor(src.endMs));
    // The lead-in tiles stand one beat apart at beats 1 to 3; the chart starts a gap after them.
    const double first = kLeadInBeats * beatMs + gap;

    auto candidates = Merge(src.events);
    std::vector<size_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (candidates[a].priority != candidates[b].priority)
            return candidates[a].priority > candidates[b].priority;
        return candidates[a].timeMs < candidates[b].timeMs;
    });
    // A held lead note of a beat or more is a slider: while it is held nothing else is a hop,
    // so it goes first among moments of its rank.
    auto held = [&](const Candidate& c) {
        return c.lead && !c.roll && c.lengthMs >= src.sliderBeats * beatMs - 1e-6;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int pa = candidates[a].priority + (held(candidates[a]) ? 2 : 0);
        const int pb = candidates[b].priority + (held(candidates[b]) ? 2 : 0);
        return pa > pb;
    });
    std::set<double> taken;
    std::map<double, double> holds;  // start -> end of the sliders chosen so far
    std::vector<size_t> chosen;
    auto insideHold = [&](double from, double to) {
        auto it = holds.upper_bound(to);
        while (it != holds.begin()) {
            --it;
            if (it->second > from + 1e-6 && it->first < to - 1e-6) return true;
            if (it->second <= from) break;
        }
        return false;
    };
    for (size_t idx : order) {
        const Candidate& c = candidates[idx];
        const double t = c.timeMs;
        if (t < first - 1e-6 || t > src.endMs) continue;
        if (src.audible && !src.audible(t)) continue;
        auto it = taken.lower_bound(t);
        if (it != taken.end() && *it - t < gap - 1e-6) continue;
        if (it != taken.begin() && t - *std::prev(it) < gap - 1e-6) continue;
        if (insideHold(t - gap, t + 1e-3)) continue;
        if (src.capDensity) {
            const auto lo = taken.lower_bound(t - 2 * beatMs), hi = taken.lower_bound(t + 2 * beatMs);
            if (std::distance(lo, hi) >= MaxPerBar(difficulty, src.bpm)) continue;
        }
        if (held(c)) {
            // The slider keeps its length clear, and a gap after it.
            auto next = taken.upper_bound(t);
            // Something already chosen inside the note: it stays a plain hop. A capped chart
            // holds sliders as sparse as a composed one: at most one in eight beats.
            const bool clear = next == taken.end() || *next >= t + c.lengthMs + gap - 1e-6;
            const bool spaced =
                !src.capDensity || holds.lower_bound(t - 8 * beatMs) == holds.lower_bound(t + 8 * beatMs);
            if (clear && spaced) holds[t] = t + c.lengthMs;
        }
        taken.insert(t);
        chosen.push_back(idx);
    }
    std::sort(chosen.begin(), chosen.end(),
              [&](size_t a, size_t b) { return candidates[a].timeMs < candidates[b].timeMs; });

    const double span = std::max(1, src.pitchHigh - src.pitchLow);
    std::vector<ChartNote> tiles;
    for (size_t k = 0; k < chosen.size(); ++k) {
        const Candidate& c = candidates[chosen[k]];
        ChartNote n;
        n.time = static_cast<int>(std::llround(c.timeMs));
        const double next = k + 1 < chosen.size() ? candidates[chosen[k + 1]].timeMs : src.endMs;
        const double prev = k > 0 ? candidates[chosen[k - 1]].timeMs : 0;
        if (c.pitch > 0) n.key = c.pitch;
        if (c.roll) {
            n.type = NoteType::MoreHit;
            n.hitInterval = static_cast<int>(std::llround(c.rollIntervalMs));
            n.length = static_cast<int>(std::llround(c.rollLengthMs));
        } else if (holds.count(c.timeMs) && next - c.timeMs >= c.lengthMs - 1e-6) {
            n.type = NoteType::Slider;
            n.length = static_cast<int>(std::llround(c.lengthMs));
        }
        const bool full = InAny(src.drops, c.timeMs);
        if (c.lead && full) {
            // The melody steers: higher notes to the right.
            const double pos = 1.0 + 3.0 * std::clamp((c.pitch - src.pitchLow) / span, 0.0, 1.0);
            const int lane = std::clamp(static_cast<int>(std::lround(pos)), 1, 4);
            n.path = std::to_string(lane);
            if (n.type == NoteType::Normal) n.offset = OffsetText(std::clamp(pos - lane, -0.5, 0.5));
        }
        if (n.type == NoteType::Normal && InAny(src.calm, c.timeMs) && c.timeMs - prev >= beatMs - 1e-6 &&
            next - c.timeMs >= beatMs - 1e-6)
            n.moveSpeed =
                static_cast<float>(0.4 + 0.1 * std::clamp(difficulty, kMinDifficulty, kMaxDifficulty));
        tiles.push_back(n);
    }

    // Coins: every sixth plain tile of the full parts.
    int plainInDrops = 0;
    for (auto& n : tiles) {
        if (n.type != NoteType::Normal || !n.path.empty() || !InAny(src.drops, n.time)) continue;
        if (++plainInDrops % 6 == 0) n.type = NoteType::Coin;
    }

    // Stars near a sixth, a half and five sixths of the way through.
    if (!tiles.empty()) {
        const double from = tiles.front().time, to = tiles.back().time;
        std::set<size_t> used;
        for (int s = 0; s < kStars; ++s) {
            const double target = from + (to - from) * (1.0 + 2.0 * s) / (2.0 * kStars);
            size_t best = tiles.size();
            double bestDist = 1e18;
            for (size_t i = 0; i < tiles.size(); ++i) {
                if (used.count(i) || tiles[i].type != NoteType::Normal) continue;
                const double d = std::fabs(tiles[i].time - target);
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            if (best == tiles.size()) break;
            used.insert(best);
            tiles[best].type = NoteType::Star;
            tiles[best].offset.clear();
            tiles[best].moveSpeed = 0;
        }
    }

    // Boom markers ride along on the accents; the game drops them when it loads the chart.
    std::vector<ChartNote> booms;
    for (double a : src.accentsMs) {
        if (a < first || a > src.endMs) continue;
        ChartNote b;
        b.time = static_cast<int>(std::llround(a));
        b.type = NoteType::Boom;
        booms.push_back(b);
    }
    chart.notes.reserve(tiles.size() + booms.size());
    std::merge(tiles.begin(), tiles.end(), booms.begin(), booms.end(), std::back_inserter(chart.notes),
               [](const ChartNote& a, const ChartNote& b) { return a.time < b.time; });
    return chart;
}

}  // namespace ContentTools
