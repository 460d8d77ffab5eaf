/*
 * Draws the run's random numbers from a replaceable source or, while that is empty, from one
 * shared generator.
 */
#include "Run/RunRandom.h"

#include <random>

namespace {

std::mt19937& Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

RunRandom::Source& Current() {
    static RunRandom::Source source;
    return source;
}

}  // namespace

int RunRandom::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    int v;
    if (Current()) {
        v = Current()(minInclusive, maxExclusive);
    } else {
        // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
        std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
        v = dist(Engine());
    }
    if (v < minInclusive) return minInclusive;
    if (v >= maxExclusive) return maxExclusive - 1;
    return v;
}

void RunRandom::SetSource(Source source) {
    Current() = std::move(source);
}

void RunRandom::Seed(uint32_t seed) {
    Current() = nullptr;
    Engine().seed(seed);
}

uint32_t RunRandom::BeginRun() {
    if (Current()) return 0;
    uint32_t seed = static_cast<uint32_t>(Engine()());
    if (seed == 0) seed = 1;  // 0 says "no seed"
    // Reseeding makes the draws that follow depend on this seed alone, so Seed with the same value
    // repeats them.
    Engine().seed(seed);
    return seed;
}
