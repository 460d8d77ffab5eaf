#pragma once
#include <vector>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// A stereo room after the well-known Schroeder-Moorer design: eight damped combs and four
// all-passes per side, the right side's delays a little longer for width, with a pre-delay.
class Reverb {
public:
    Reverb(int sampleRate, double roomSize, double damping, double preDelaySeconds = 0.02);
    // Wet signal of the whole input, added into `out` at `gain` (out may be longer).
    void Process(const StereoBuffer& in, StereoBuffer& out, float gain);

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    float Run(float x, std::vector<Comb>& combs, std::vector<AllPass>& aps);

    float feedback_, damp_;
    std::vector<Comb> combL_, combR_;
    std::vector<AllPass> apL_, apR_;
    size_t preDelay_;
};

// A tempo-synced ping-pong echo with a darkening feedback path.
class StereoDelay {
public:
    StereoDelay(int sampleRate, double delaySeconds, double feedback, double toneHz);
    // Echoes of a mono send, added into `out` at `gain`.
    void Process(const std::vector<float>& in, StereoBuffer& out, float gain);

private:
    int sr_;
    size_t delay_;
    double feedback_, toneHz_;
};

}  // namespace ContentTools
