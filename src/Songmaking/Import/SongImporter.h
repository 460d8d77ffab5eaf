#pragma once
#include <functional>
#include <string>

#include "Songmaking/Charts/OnsetAnalysis.h"

namespace ContentTools {

// A player's own song made ready for a level: the one entry point the content tool's `import`
// and the game's own import (OwnSongImport) call.
//
// The file is read twice, a block at a time (a long song is never held as samples): once to
// measure its loudness (EBU R128) and how its channels relate, once to bring it to the
// catalogue's loudness under a true-peak ceiling, encode it as the game's MP3 and analyse what
// comes out (onsets, beat grid, quiet and full parts). What the file is comes from its bytes,
// not its name: a WAV called .mp3 is read as the WAV it is.
class SongImporter {
public:
    // Stage names: "measuring", "analysing", "done"; fraction 0..1 of the whole import.
    using Progress = std::function<void(const char* stage, double fraction)>;

    // The song as the game will play it, before it joins a catalogue.
    struct Prepared {
        std::string mp3;
        OnsetAnalysis analysis;
        std::string format;  // what the file was ("a WAV file")
        double seconds = 0;
        double inputLufs = 0, outputLufs = 0;
        double gainDb = 0;
        double truePeakDb = 0;         // of what was encoded
        bool channelInverted = false;  // one channel was the other upside down: put right
    };

    static constexpr double kCeilingDbTp = -1.5;  // under the MP3 coder's overshoot, as our own songs
    static constexpr double kMaxGainDb = 50;      // quieter than this is noise, not a song
    static constexpr unsigned long long kMaxFileBytes = 400ull * 1024 * 1024;

    // Reads, normalises, encodes and analyses a file. False with `error` for a file that is not a
    // song we can play (unsupported format, damaged, too short, silent, no steady beat).
    static bool Prepare(const std::string& path, const Progress& progress, Prepared& out, std::string& error);

    // The difficulty a song's tempo suggests when none is asked for.
    static int DefaultDifficulty(const OnsetAnalysis& analysis);
};

}  // namespace ContentTools
