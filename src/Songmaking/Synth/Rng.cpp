/*
 * Steps a 64-bit counter and mixes it into random bits; the other draws build on that, so results
 * depend only on the seed and the order of calls.
 */
#include "Songmaking/Synth/Rng.h"

namespace ContentTools {

uint64_t Rng::NextU64() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0);
}

int Rng::Range(int lo, int hi) {
    // Takes no draw from the sequence, unlike a real range.
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(NextU64() % span);
}

size_t Rng::Weighted(const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) total += w > 0 ? w : 0;
    // Also covers an empty list, again without a draw.
    if (total <= 0) return 0;
    double r = Uniform() * total;
    for (size_t i = 0; i < weights.size(); ++i) {
        double w = weights[i] > 0 ? weights[i] : 0;
        if (r < w) return i;
        r -= w;
    }
    // Catches rounding that leaves r just past the last weight.
    return weights.size() - 1;
}

Rng Rng::Fork(uint64_t salt) {
    // Uses up one draw of the parent, so the order of Fork calls matters.
    Rng child(NextU64() ^ (salt * 0xD6E8FEB86659FD93ULL));
    return child;
}

uint64_t Rng::Hash(const char* text, uint64_t seed) {
    // FNV-1a folded through the mixer above.
    uint64_t h = 1469598103934665603ULL ^ seed;
    for (const char* p = text; *p; ++p) {
        // The unsigned cast gives the same hash whether char is signed or not.
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ULL;
    }
    Rng r(h);
    return r.NextU64();
}

}  // namespace ContentTools
