#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ContentTools {

// A small deterministic random source (SplitMix64). The standard distributions differ between
// library versions, so every draw here is computed by us: the same seed gives the same song on
// every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t NextU64();
    // [0, 1)
    double Uniform();
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // [lo, hi], both ends included.
    int Range(int lo, int hi);
    bool Chance(double p) { return Uniform() < p; }
    // Index drawn with the given non-negative weights (at least one positive).
    size_t Weighted(const std::vector<double>& weights);
    // A child source for an independent part of the work, so adding draws in one part does not
    // change another.
    Rng Fork(uint64_t salt);

    // Stable 64-bit hash of text, for seeds derived from names.
    static uint64_t Hash(const char* text, uint64_t seed = 0x9E3779B97F4A7C15ULL);

private:
    uint64_t state_;
};

}  // namespace ContentTools
