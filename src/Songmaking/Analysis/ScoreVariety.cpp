/*
 * Reduces a score to figures that can be compared: a per-step drum grid, the correlation of two
 * such grids, and the share of repeated phrases. DrumGrid's output is meant as input to
 * Correlation, which pairs cells by index.
 */
#include "Songmaking/Analysis/ScoreVariety.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace ContentTools {

std::vector<double> ScoreVariety::DrumGrid(const Score& s) {
    const int drums = static_cast<int>(Instrument::Bass);
    std::vector<double> g(static_cast<size_t>(drums) * 16, 0.0);
    const double bars = std::max(1.0, s.lengthBeats / s.beatsPerBar);
    for (const auto& e : s.events) {
        if (!IsDrum(e.instrument) || e.instrument == Instrument::Crash) continue;
        // A hit at beat 3.9 rounds to step 16, which the modulo wraps to step 0.
        const int step = static_cast<int>(std::lround(std::fmod(e.beat, 4.0) * 4)) % 16;
        g[static_cast<size_t>(static_cast<int>(e.instrument) * 16 + step)] += 1.0 / bars;
    }
    return g;
}

double ScoreVariety::Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // A flat grid has zero variance, so dividing would give no usable number.
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

double ScoreVariety::PhraseRepetition(const Score& s) {
    const double phraseBeats = 4.0 * s.beatsPerBar;
    // A multiset ignores the order of events but still counts doubled notes. Phrases without
    // events get no entry and stay out of the total.
    std::map<int, std::multiset<std::tuple<int, long, int>>> phrases;
    for (const auto& e : s.events) {
        const int p = static_cast<int>(e.beat / phraseBeats);
        phrases[p].insert(
            {static_cast<int>(e.instrument), std::lround((e.beat - p * phraseBeats) * 4), e.pitch});
    }
    std::set<std::multiset<std::tuple<int, long, int>>> seen;
    int repeats = 0, n = 0;
    for (const auto& [p, notes] : phrases) {
        ++n;
        // Phrases A A B A give two failed inserts, so 2 / 4 = 0.5.
        if (!seen.insert(notes).second) ++repeats;
    }
    return n ? static_cast<double>(repeats) / n : 0;
}

}  // namespace ContentTools
