#pragma once
#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// The master bus: a rumble filter, a gentle glue compressor, a gain that brings the song to the
// catalogue's loudness (EBU R128 integrated), and a look-ahead peak limiter that keeps every sample below the
// ceiling, so the MP3 never clips.
class Mastering {
public:
    // The catalogue's loudness (EBU R128 integrated): every song, ours and players' own, plays
    // at it.
    static constexpr double kTargetLufs = -13.5;

    struct Settings {
        double targetLufs = kTargetLufs;
        double ceilingDb = -1.2;  // room for the MP3 coder's overshoot
        double lookAheadSeconds = 0.004;
        double releaseSeconds = 0.12;
    };

    static void Process(StereoBuffer& buf) { Process(buf, Settings{}); }
    static void Process(StereoBuffer& buf, const Settings& settings);

    // The limiter alone: no sample leaves above the ceiling (linear).
    static void Limit(StereoBuffer& buf, double ceiling, double lookAheadSeconds, double releaseSeconds);
    // RMS in dBFS of the loudest window.
    static double LoudestRmsDb(const StereoBuffer& buf, double windowSeconds);
    // Fades in and out at the ends, in seconds.
    static void Fade(StereoBuffer& buf, double inSeconds, double outSeconds);
};

}  // namespace ContentTools
