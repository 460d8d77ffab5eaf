/*
 * Adds one song to the content source and then, unless told otherwise, rebuilds the content from
 * it. Run reads the options into a SourceImporter request, imports the file with progress on
 * standard error, and prints a summary of the analysis and the chart. The second half fills
 * ContentBuilder options from the same words and the same source folder. The order matters: the
 * build reads the source folder that the import has just added to.
 */
#include "ImportCommand.h"

#include <cstdio>

#include "CipherOptions.h"
#include "CommandArgs.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "build/ContentBuilder.h"
#include "import/SourceImporter.h"

namespace ContentTools {
namespace {

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content import: %s\n", m.c_str());
    return 1;
}

}  // namespace

const char* ImportCommand::Usage() {
    static const std::string text =
        std::string(
            "usage: rhythmora-content import FILE --title TITLE [options]\n"
            "  Makes a level of your own song (an MP3 or a WAV): brings it to the catalogue's loudness,\n"
            "  finds its tempo and onsets, adds it to the content source (the MP3 and its analysis\n"
            "  under imported/, a record in songs.json) and rebuilds the content, so the song appears\n"
            "  in the catalogue with a chart of its own.\n"
            "  --title TITLE        the song's name in the game (also its file names)\n"
            "  --artist TEXT        shown nowhere, kept in the records\n"
            "  --difficulty 1..5    density of the chart (default: from the tempo)\n"
            "  --pattern TITLE      lane pattern for notes without a lane (default: steady)\n"
            "  --source DIR         content source folder (default: the repository's)\n"
            "  --resources-out DIR, --server-out DIR, --base-url URL, --cache DIR, --jobs N\n"
            "                       where the rebuild writes (default: this build tree's folders)\n"
            "  --no-build           only add the song to the source\n") +
        CipherOptions::Usage();
    return text.c_str();
}

int ImportCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CipherOptions cipher;
    std::string err;
    // The cipher options serve only the rebuild, but they must come out here because CommandArgs
    // refuses words it does not know.
    if (!cipher.Parse(args, err)) return Fail(err);
    CommandArgs a;
    if (!a.Parse(args,
                 {"--title", "--artist", "--difficulty", "--pattern", "--source", "--resources-out",
                  "--server-out", "--base-url", "--cache", "--jobs"},
                 {"--no-build"}, err))
        return Fail(err);
    // Every option that takes a value has used up its word by now, so an unquoted title such as
    // --title My Song leaves "Song" behind as a second file and is refused here.
    if (a.positional().size() != 1) return Fail("give exactly one file to import");
    const std::string file = a.positional().front();
    SourceImporter::Request req;
    req.title = a.Get("--title");
    if (req.title.empty()) return Fail("--title is required");
    req.artist = a.Get("--artist");
    req.pattern = a.Get("--pattern");
    // Without the option, req.difficulty keeps the request's own default.
    if (!a.GetInt("--difficulty", req.difficulty, err)) return Fail(err);
    // The range is tested only for a value the user gave, so the request's default is not held to
    // 1 .. 5 here.
    if (a.Has("--difficulty") && (req.difficulty < 1 || req.difficulty > 5))
        return Fail("--difficulty must be within 1 .. 5");
#ifdef RHYTHMORA_CONTENT_SOURCE
    const std::string sourceDir = a.Get("--source", RHYTHMORA_CONTENT_SOURCE);
#else
    const std::string sourceDir = a.Get("--source");
#endif
    int shown = -1;
    const SourceImporter::Result r = SourceImporter::Import(
        file, req,
        [&](const char* stage, double f) {
            // The fraction is cut to a whole percent: 0.5 gives 50.
            const int pct = static_cast<int>(f * 100);
            // Prints when the tens digit changes: after 37, the values 38 and 39 stay silent and
            // 40 prints. A stage that starts again from a lower value prints too, since the test
            // is for a difference, not for growth.
            if (pct / 10 == shown / 10) return;
            shown = pct;
            std::fprintf(stderr, "  %s %d%%\n", stage, pct);
        },
        sourceDir);
    if (!r.ok) return Fail(r.error);
    const auto& an = r.song.analysis;
    // This chart is made for the summary alone, which reports its number of tiles; it is not
    // handed to the build. The difficulty comes from the finished entry, not from the request, so
    // it is the one recorded for the song.
    const Chart chart = ChartGenerator::Generate(an.ToChartSource(), r.entry.difficulty);
    std::printf(
        "imported \"%s\" as song %d: %s, %.2f BPM, %zu onsets, %.1f s, %.1f LUFS -> %.1f LUFS "
        "(%+.1f dB, true peak %.1f dBTP)%s; chart of %zu tiles at difficulty %d\n",
        r.entry.title.c_str(), r.entry.id, r.song.format.c_str(), an.bpm, an.onsets.size(),
        an.durationMs / 1000.0, r.song.inputLufs, r.song.outputLufs, r.song.gainDb, r.song.truePeakDb,
        r.song.channelInverted ? ", one channel turned back the right way up" : "", chart.Tiles().size(),
        r.entry.difficulty);
    // The song is already in the source at this point; only the rebuild is left out.
    if (a.Has("--no-build")) return 0;

    ContentBuilder::Options o;
    o.sourceDir = sourceDir;
#ifdef RHYTHMORA_DEFAULT_RESOURCES_OUT
    // A build tree that defines its own output folders supplies all three defaults together, so a
    // plain import rebuilds there. In the other branch a folder that was not given stays empty.
    o.resourcesOut = a.Get("--resources-out", RHYTHMORA_DEFAULT_RESOURCES_OUT);
    o.serverOut = a.Get("--server-out", RHYTHMORA_DEFAULT_SERVER_OUT);
    o.cacheDir = a.Get("--cache", RHYTHMORA_DEFAULT_CONTENT_CACHE);
#else
    o.resourcesOut = a.Get("--resources-out");
    o.serverOut = a.Get("--server-out");
    o.cacheDir = a.Get("--cache");
#endif
    // With nowhere to write there is nothing to rebuild, and the import alone counts as success.
    if (o.resourcesOut.empty() && o.serverOut.empty()) return 0;
    o.baseUrl = a.Get("--base-url", o.baseUrl);
    while (!o.baseUrl.empty() && o.baseUrl.back() == '/') o.baseUrl.pop_back();
    if (!a.GetInt("--jobs", o.jobs, err)) return Fail(err);
    o.keyText = cipher.keyText;
    o.ivText = cipher.ivText;
    ContentBuilder::Result built;
    // The import is not undone when the build fails, so the message says that the song stays in
    // the source.
    if (!ContentBuilder::Build(o, built, err))
        return Fail("the song was added to the source, but the rebuild failed: " + err);
    std::printf("rebuilt: %d songs, %d files\n", built.songs, built.filesWritten);
    return 0;
}

}  // namespace ContentTools
