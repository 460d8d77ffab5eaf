#pragma once
#include <string>

#include "Songmaking/Charts/Chart.h"
#include "Songmaking/Import/SongPreview.h"
#include "Songmaking/Synth/Score.h"
#include "Songmaking/Synth/StereoBuffer.h"
#include "build/ContentSource.h"

namespace ContentTools {

// Everything one song contributes to the content: its music, preview clip, cover and chart.
struct ProducedSong {
    std::string music;    // MP3
    std::string preview;  // MP3, 30 seconds from the first drop (or the loudest part)
    std::string cover;    // PNG
    Chart chart;
    double bpm = 0;
    double musicSeconds = 0;
    bool fromCache = false;
    int buried = 0;  // moments of the score the mix does not let a player hear: never hops
};

// Makes one song: composes and renders it (or reads the player's file and its analysis), charts
// it, cuts the preview and draws the cover. Rendering is the slow part, so finished music and
// previews are kept in a cache folder under a key of everything that shapes them.
class SongProducer {
public:
    struct Options {
        std::string sourceDir;
        std::string cacheDir;  // empty: no cache
        std::string salt;      // extra cache key text (the generator's build)
        int musicKbps = 160;
        int previewKbps = 128;
    };
    static constexpr double kPreviewSeconds = SongPreview::kSeconds;
    // Bump when the sound of the synthesiser changes in a way the build's salt does not see.
    static constexpr const char* kGeneratorVersion = "synth-3";

    static bool Produce(const SongEntry& song, const Options& options, ProducedSong& out, std::string& error);
    static std::string CacheKey(const SongEntry& song, const std::string& salt);
    // A preview cut: `seconds` from `startSeconds`, faded in and out.
    static StereoBuffer PreviewClip(const StereoBuffer& full, double startSeconds,
                                    double seconds = kPreviewSeconds);
    // Where the preview of a composed song starts: the first drop.
    static double PreviewStart(const Score& score);

private:
    // The chart of a composed song, on the moments its finished music lets a player hear.
    static bool MakeChart(const SongEntry& song, const Score& score, ProducedSong& out, std::string& error);
};

}  // namespace ContentTools
