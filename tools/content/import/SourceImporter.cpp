/*
 * Adds one prepared song to a content source on disk. Import first checks everything that needs no
 * audio: title, catalogue, free id, lane pattern and difficulty. Only then does it hand the file
 * to SongImporter::Prepare. The audio and analysis are written under a stem made of the id and a
 * slug of the title, and songs.json is rewritten from the loaded songs plus the new one. Each
 * failure returns through one lambda that fills in the error text.
 */
#include "import/SourceImporter.h"

#include <cctype>
#include <filesystem>

#include "build/OutputFolder.h"

namespace ContentTools {
namespace {

namespace fs = std::filesystem;

// Letters and digits are lowered and each run of other characters becomes one dash, with none at
// the start: "My Song!! 2" gives "my-song-2". A title with no usable character gives "song". Two
// titles may share a slug, so the caller puts the song id in front.
std::string Slug(const std::string& title) {
    std::string s;
    // The unsigned type matters: isalnum and tolower are undefined for negative char values, which
    // UTF-8 bytes can give.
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

SourceImporter::Result SourceImporter::Import(const std::string& path, const Request& req,
                                              const SongImporter::Progress& progress,
                                              const std::string& sourceDir) {
    Result res;
    auto fail = [&](const std::string& e) {
        res.ok = false;
        res.error = e;
        return res;
    };
    if (req.title.empty()) return fail("the song needs a title");
    std::string why;
    if (!ContentSource::IsSafeName(req.title, &why)) return fail("the title \"" + req.title + "\" " + why);
    ContentSource src;
    std::string err;
    if (!ContentSource::Load(sourceDir, src, err)) return fail("the content source is broken: " + err);
    for (const auto& s : src.songs)
        if (ContentSource::SameTitle(s.title, req.title))
            return fail("a song titled \"" + s.title + "\" is already in the catalogue");
    const int id = src.NextSongId();
    if (id > 999) return fail("the catalogue is full (song ids go up to 999)");

    SongEntry e;
    e.id = id;
    e.title = req.title;
    e.artist = req.artist;
    e.imported = true;
    e.pattern = req.pattern.empty() ? src.patterns.front().title : req.pattern;
    bool known = false;
    for (const auto& p : src.patterns) known = known || p.title == e.pattern;
    if (!known) return fail("no lane pattern is titled \"" + e.pattern + "\"");
    if (req.difficulty != 0 && (req.difficulty < 1 || req.difficulty > 5))
        return fail("the difficulty must be within 1 .. 5");

    // Decoding and encoding a whole song is the slow step, so it comes after the cheap refusals.
    if (!SongImporter::Prepare(path, progress, res.song, err)) return fail(path + ": " + err);
    e.difficulty = req.difficulty ? req.difficulty : SongImporter::DefaultDifficulty(res.song.analysis);
    e.isNew = true;
    const std::string stem = "imported/" + std::to_string(id) + "-" + Slug(req.title);
    e.musicFile = stem + ".mp3";
    e.analysisFile = stem + ".json";

    // The song's files first, the catalogue last: a failure leaves the source as it was.
    OutputFolder folder(sourceDir);
    std::error_code ec;
    // Also runs when just the first file was written; removing a file that does not exist is no
    // error here.
    auto undo = [&] {
        fs::remove(fs::path(sourceDir) / e.musicFile, ec);
        fs::remove(fs::path(sourceDir) / e.analysisFile, ec);
    };
    if (!folder.Write(e.musicFile, res.song.mp3, err) ||
        !folder.Write(e.analysisFile, res.song.analysis.ToJson(), err)) {
        undo();
        return fail(err);
    }
    std::vector<SongEntry> songs = src.songs;
    songs.push_back(e);
    if (!folder.Write("songs.json", ContentSource::SongsJson(songs), err)) {
        undo();
        return fail(err);
    }
    res.ok = true;
    res.entry = e;
    return res;
}

}  // namespace ContentTools
