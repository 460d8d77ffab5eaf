#include "ImportCommand.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CipherOptions.h"
#include "CommandArgs.h"
#include "build/ContentBuilder.h"
#include "build/ContentSource.h"
#include "build/OutputFolder.h"
#include "charts/ChartGenerator.h"
#include "charts/OnsetAnalysis.h"
#include "synth/Mp3Reader.h"

namespace ContentTools {
namespace {

namespace fs = std::filesystem;

// Anything bigger is not a song a player meant to import.
constexpr uintmax_t kMaxFileBytes = 200ull * 1024 * 1024;

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content import: %s\n", m.c_str());
    return 1;
}

std::string Slug(const std::string& title) {
    std::string s;
    for (unsigned char c : title) {
        if (std::isalnum(c))
            s.push_back(static_cast<char>(std::tolower(c)));
        else if (!s.empty() && s.back() != '-')
            s.push_back('-');
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? "song" : s.substr(0, 40);
}

}  // namespace

const char* ImportCommand::Usage() {
    static const std::string text =
        std::string(
            "usage: rhythmora-content import FILE.mp3 --title TITLE [options]\n"
            "  Makes a level of your own song: decodes it, finds its tempo and onsets, adds it to the\n"
            "  content source (the file and its analysis under imported/, a record in songs.json) and\n"
            "  rebuilds the content, so the song appears in the catalogue with a chart of its own.\n"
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
    if (!cipher.Parse(args, err)) return Fail(err);
    CommandArgs a;
    if (!a.Parse(args,
                 {"--title", "--artist", "--difficulty", "--pattern", "--source", "--resources-out",
                  "--server-out", "--base-url", "--cache", "--jobs"},
                 {"--no-build"}, err))
        return Fail(err);
    if (a.positional().size() != 1) return Fail("give exactly one file to import");
    const std::string file = a.positional().front();
    const std::string title = a.Get("--title");
    if (title.empty()) return Fail("--title is required");
    std::string why;
    if (!ContentSource::IsSafeName(title, &why)) return Fail("the title \"" + title + "\" " + why);
#ifdef RHYTHMORA_CONTENT_SOURCE
    const std::string sourceDir = a.Get("--source", RHYTHMORA_CONTENT_SOURCE);
#else
    const std::string sourceDir = a.Get("--source");
#endif
    ContentSource src;
    if (!ContentSource::Load(sourceDir, src, err)) return Fail("the content source is broken: " + err);
    for (const auto& s : src.songs)
        if (s.title == title) return Fail("a song titled \"" + title + "\" is already in the catalogue");
    const int id = src.NextSongId();
    if (id > 999) return Fail("the catalogue is full (song ids go up to 999)");

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Fail(file + ": no such file");
    if (fs::file_size(file, ec) > kMaxFileBytes) return Fail(file + ": too large to be a song (over 200 MB)");
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    StereoBuffer audio;
    if (!Mp3Reader::Decode(bytes, audio, err))
        return Fail(file + " is not an audio file the game can play: " + err);
    OnsetAnalysis analysis;
    if (!OnsetAnalyzer::Analyze(audio, analysis, err)) return Fail(file + ": " + err);

    SongEntry e;
    e.id = id;
    e.title = title;
    e.artist = a.Get("--artist");
    e.imported = true;
    const std::string stem = "imported/" + std::to_string(id) + "-" + Slug(title);
    e.musicFile = stem + ".mp3";
    e.analysisFile = stem + ".json";
    e.difficulty = analysis.bpm < 100 ? 2 : (analysis.bpm < 135 ? 3 : 4);
    if (!a.GetInt("--difficulty", e.difficulty, err)) return Fail(err);
    if (e.difficulty < 1 || e.difficulty > 5) return Fail("--difficulty must be within 1 .. 5");
    e.pattern = a.Get("--pattern", "steady");
    bool known = false;
    for (const auto& p : src.patterns) known = known || p.title == e.pattern;
    if (!known) {
        if (a.Has("--pattern")) return Fail("no lane pattern is titled \"" + e.pattern + "\"");
        e.pattern = src.patterns.front().title;
    }
    e.isNew = true;

    // The song's files first, the catalogue last: a failure leaves the source as it was.
    OutputFolder out(sourceDir);
    if (!out.Write(e.musicFile, bytes, err) || !out.Write(e.analysisFile, analysis.ToJson(), err)) {
        fs::remove(fs::path(sourceDir) / e.musicFile, ec);
        fs::remove(fs::path(sourceDir) / e.analysisFile, ec);
        return Fail(err);
    }
    std::vector<SongEntry> songs = src.songs;
    songs.push_back(e);
    if (!out.Write("songs.json", ContentSource::SongsJson(songs), err)) {
        fs::remove(fs::path(sourceDir) / e.musicFile, ec);
        fs::remove(fs::path(sourceDir) / e.analysisFile, ec);
        return Fail(err);
    }
    const Chart chart = ChartGenerator::Generate(analysis.ToChartSource(), e.difficulty);
    std::printf("imported \"%s\" as song %d: %.2f BPM, %zu onsets, %.1f s; chart of %zu tiles\n",
                title.c_str(), id, analysis.bpm, analysis.onsets.size(), analysis.durationMs / 1000.0,
                chart.Tiles().size());
    if (a.Has("--no-build")) return 0;

    ContentBuilder::Options o;
    o.sourceDir = sourceDir;
#ifdef RHYTHMORA_DEFAULT_RESOURCES_OUT
    o.resourcesOut = a.Get("--resources-out", RHYTHMORA_DEFAULT_RESOURCES_OUT);
    o.serverOut = a.Get("--server-out", RHYTHMORA_DEFAULT_SERVER_OUT);
    o.cacheDir = a.Get("--cache", RHYTHMORA_DEFAULT_CONTENT_CACHE);
#else
    o.resourcesOut = a.Get("--resources-out");
    o.serverOut = a.Get("--server-out");
    o.cacheDir = a.Get("--cache");
#endif
    if (o.resourcesOut.empty() && o.serverOut.empty()) return 0;
    o.baseUrl = a.Get("--base-url", o.baseUrl);
    while (!o.baseUrl.empty() && o.baseUrl.back() == '/') o.baseUrl.pop_back();
    if (!a.GetInt("--jobs", o.jobs, err)) return Fail(err);
    o.keyText = cipher.keyText;
    o.ivText = cipher.ivText;
    ContentBuilder::Result r;
    if (!ContentBuilder::Build(o, r, err))
        return Fail("the song was added to the source, but the rebuild failed: " + err);
    std::printf("rebuilt: %d songs, %d files\n", r.songs, r.filesWritten);
    return 0;
}

}  // namespace ContentTools
