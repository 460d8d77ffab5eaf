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
    // A run's own sequence: a seed drawn from the generator (so a seeded session stays
    // repeatable run after run), which the generator is then reseeded with. Storing it is enough to
    // play the run again. 0 while a replaced source is in use: such a run has no seed.
    static uint32_t BeginRun();
};
