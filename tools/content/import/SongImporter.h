#pragma once
#include <functional>
#include <string>

#include "build/ContentSource.h"
#include "charts/OnsetAnalysis.h"

namespace ContentTools {

// A player's own song made into a level: the one entry point the content tool's `import` and
// the game's own import call.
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

    struct Request {
        std::string title;
        std::string artist;
        int difficulty = 0;   // 1..5; 0: from the song's tempo and density
        std::string pattern;  // lane pattern title; empty: the source's first
    };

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

    struct Result {
        bool ok = false;
        std::string error;  // what is wrong, in words a player can act on
        SongEntry entry;    // the record added to the catalogue
        Prepared song;
    };

    static constexpr double kCeilingDbTp = -1.5;  // under the MP3 coder's overshoot, as our own songs
    static constexpr double kMaxGainDb = 50;      // quieter than this is noise, not a song
    static constexpr unsigned long long kMaxFileBytes = 400ull * 1024 * 1024;

    // Reads, normalises, encodes and analyses a file. False with `error` for a file that is not a
    // song we can play (unsupported format, damaged, too short, silent, no steady beat).
    static bool Prepare(const std::string& path, const Progress& progress, Prepared& out, std::string& error);

    // Prepare, then add the song to the content source in `sourceDir`: its MP3 and analysis under
    // imported/, its record at the end of songs.json. The title must be a safe file name not
    // already in the catalogue (in any case). On failure the source is left as it was.
    static Result Import(const std::string& path, const Request& request, const Progress& progress,
                         const std::string& sourceDir);

    // The difficulty a song's tempo suggests when none is asked for.
    static int DefaultDifficulty(const OnsetAnalysis& analysis);
};

}  // namespace ContentTools
