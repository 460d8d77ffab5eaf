#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Songmaking/Charts/OnsetAnalysis.h"
#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// What we hear in a player's own song, fed a block at a time: the onsets of its sounds (aubio
// finds them; each is then placed on the waveform where its attack rises fastest), their
// strength, their low band (kicks) and, where there is a steady one, their pitch and how long
// it is held; then the beat grid (TempoEstimator) and which bars are quiet or full.
// What it keeps grows with the number of onsets and one value per 6 ms, not with the samples.
class OnsetAnalyzer {
public:
    static constexpr double kMinSeconds = 20.0;
    static constexpr int kMinBeats = 16;

    explicit OnsetAnalyzer(int sampleRate);
    ~OnsetAnalyzer();
    OnsetAnalyzer(const OnsetAnalyzer&) = delete;
    OnsetAnalyzer& operator=(const OnsetAnalyzer&) = delete;

    // One channel: the caller chooses the mix (both channels' mean, or their difference when
    // one is the other inverted).
    void Add(const float* mono, size_t frames);
    // False with a message a player can act on: too short, silent, or no steady beat.
    bool Finish(OnsetAnalysis& out, std::string& error);

    // The whole analysis of a song held in memory, the mix chosen as the importer does.
    static bool Analyze(const StereoBuffer& audio, OnsetAnalysis& out, std::string& error);
    // Whether the channels cancel when mixed to one (one of them inverted): then their
    // difference is what is heard.
    static bool ChannelsCancel(double meanSquareMid, double meanSquareSide);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ContentTools
