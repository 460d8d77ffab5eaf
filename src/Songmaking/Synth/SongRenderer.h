#pragma once
#include "Songmaking/Synth/Score.h"
#include "Songmaking/Synth/StereoBuffer.h"
#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// Plays a score into audio: each note through its instrument, the parts mixed with panning, the
// kick ducking the bass and chords, filter sweeps through intros and builds, a shared room and a
// tempo-synced echo, then the master bus. The same score and seed give the same samples.
class SongRenderer {
public:
    static constexpr int kSampleRate = 44100;
    // Seconds of ring-out after the last bar.
    static constexpr double kTailSeconds = 2.5;

    static StereoBuffer Render(const Score& score, Style style, uint64_t seed, bool master = true);
    // First sample of a beat, the one the notes of that beat start on.
    static long long BeatToFrame(double beat, double bpm, int sampleRate = kSampleRate);
};

}  // namespace ContentTools
