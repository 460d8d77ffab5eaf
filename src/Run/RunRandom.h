#pragma once
#include <cstdint>
#include <functional>

// The one source of every random draw of the run (colour segments, decoys, lane steps, jump
// animations, dressings). Tests replace it to script the draws; nothing else in the run calls a
// random number generator directly.
class RunRandom {
public:
    // Returns a whole number in [minInclusive, maxExclusive).
    using Source = std::function<int(int minInclusive, int maxExclusive)>;

    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty. A value a
    // replaced source returns outside the range is clamped into it.
    static int Range(int minInclusive, int maxExclusive);

    // Replaces the source; an empty function goes back to the built-in generator.
    static void SetSource(Source source);
    // Reseeds the built-in generator (and makes it the source again).
    static void Seed(uint32_t seed);
};
