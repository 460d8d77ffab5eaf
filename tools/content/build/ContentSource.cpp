/*
 * Reads the content source folder into memory and refuses it at the first entry that breaks a
 * rule, with a message that names the place. Load takes songs, patterns, the optional menu recipe
 * and the task table in turn, checking each entry by itself, and then calls Validate for the rules
 * that need the songs and patterns together. SongsJson goes the other way and writes entries under
 * the keys that ParseSong reads, so the two must change together.
 */
#include "build/ContentSource.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "build/TaskTable.h"

namespace ContentTools {
namespace {

using nlohmann::json;

// Binary mode keeps line endings as they are, which matters for the task table because its text is
// passed on unchanged. When the file can't be opened, `out` keeps its earlier content.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A missing optional key counts as success and leaves `out` alone, so the defaults set in
// SongEntry stand: a song without "difficulty" keeps 3. A key that is there with the wrong type,
// null included, is an error even when it is optional.
template <class T>
bool Get(const json& o, const char* key, T& out, bool required, std::string& error) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (required) error = std::string("missing \"") + key + "\"";
        return !required;
    }
    try {
        out = it->get<T>();
        return true;
    } catch (const std::exception&) {
        error = std::string("\"") + key + "\" has the wrong type";
        return false;
    }
}

// Reads the common fields, then either the import or the recipe fields, and then checks the ranges
// that hold for both kinds. Titles, patterns and file paths are left to Validate.
bool ParseSong(const json& o, SongEntry& s, std::string& error) {
    if (!o.is_object()) {
        error = "a song is not an object";
        return false;
    }
    if (!Get(o, "id", s.id, true, error) || !Get(o, "title", s.title, true, error)) return false;
    if (!Get(o, "artist", s.artist, false, error)) return false;
    if (!Get(o, "difficulty", s.difficulty, false, error) || !Get(o, "pattern", s.pattern, true, error))
        return false;
    if (!Get(o, "hot", s.hot, false, error) || !Get(o, "new", s.isNew, false, error) ||
        !Get(o, "ship", s.ship, false, error) || !Get(o, "daily", s.daily, false, error))
        return false;
    if (!Get(o, "unlockType", s.unlockType, false, error) || !Get(o, "unlockNum", s.unlockNum, false, error))
        return false;
    // The presence of the key alone decides the kind of song. With "import" there, style, seed and
    // the other recipe keys are not looked at, even if the entry has them.
    if (o.contains("import")) {
        s.imported = true;
        if (!Get(o, "import", s.musicFile, true, error) || !Get(o, "analysis", s.analysisFile, true, error))
            return false;
    } else {
        std::string style;
        if (!Get(o, "style", style, true, error)) return false;
        auto st = StyleProfile::Parse(style);
        if (!st) {
            error = "unknown style \"" + style + "\"";
            return false;
        }
        s.recipe.style = *st;
        uint64_t seed = 0;
        if (!Get(o, "seed", seed, true, error) || !Get(o, "bpm", s.recipe.bpm, true, error) ||
            !Get(o, "length", s.recipe.lengthSeconds, true, error) ||
            !Get(o, "key", s.recipe.key, false, error) || !Get(o, "mode", s.recipe.mode, false, error) ||
            !Get(o, "form", s.recipe.form, false, error))
            return false;
        // -1 passes here, and likewise for mode and form below, although the messages give 0 as
        // the lower end. SongsJson leaves negative values out, so they stand for a choice that was
        // not written down.
        if (s.recipe.key < -1 || s.recipe.key > 11) {
            error = "key must be within 0 .. 11";
            return false;
        }
        if (s.recipe.mode < -1 || s.recipe.mode >= MusicTheory::kModes) {
            error = "mode must be within 0 .. 5";
            return false;
        }
        if (s.recipe.form < -1 || s.recipe.form >= Arranger::kForms) {
            error = "form must be within 0 .. 3";
            return false;
        }
        s.recipe.seed = seed;
        // The recipe holds its own copies of the title and artist, so code that changes them on
        // the entry later must change them here as well.
        s.recipe.title = s.title;
        s.recipe.artist = s.artist;
        if (!(s.recipe.bpm >= 60 && s.recipe.bpm <= 200)) {
            error = "bpm must be within 60 .. 200";
            return false;
        }
        if (!(s.recipe.lengthSeconds >= 20 && s.recipe.lengthSeconds <= 600)) {
            error = "length must be within 20 .. 600 seconds";
            return false;
        }
    }
    // The builder adds 1000, 2000 or 3000 to the id, and this range keeps those blocks apart. An
    // id of 1001 would give the normal level 2001, which is already the hard level of song 1.
    if (s.id < 1 || s.id > 999) {
        error = "id must be within 1 .. 999 (the level ids carry it modulo 1000)";
        return false;
    }
    if (s.difficulty < 1 || s.difficulty > 5) {
        error = "difficulty must be within 1 .. 5";
        return false;
    }
    return true;
}

}  // namespace

// Returns at the first broken rule and puts its wording in `why` when the caller passes one.
// Validate places that wording straight after the title, so each reason must read on as the end of
// a sentence.
bool ContentSource::IsSafeName(const std::string& t, std::string* why) {
    auto fail = [&](const char* w) {
        if (why) *why = w;
        return false;
    };
    // The length is in bytes, so a letter that takes three bytes in UTF-8 uses three of the 64.
    // The empty case must be caught here, before front() and back() are called.
    if (t.empty() || t.size() > 64) return fail("must be 1 to 64 bytes long");
    if (t.front() == ' ' || t.back() == ' ' || t.front() == '.' || t.back() == '.')
        return fail("must not start or end with a space or a dot");
    if (t.find("..") != std::string::npos) return fail("must not contain \"..\"");
    // The unsigned type matters: where char is signed, the bytes of non-ASCII letters would be
    // negative, fall below 0x20 and be refused as control characters.
    for (unsigned char c : t) {
        if (c < 0x20 || c == 0x7F) return fail("must not contain control characters");
        if (std::string_view("/\\:*?\"<>|%#+=;[]{}`~^$@").find(static_cast<char>(c)) !=
            std::string_view::npos)
            return fail("must not contain / \\ : * ? \" < > | % # + = ; [ ] { } ` ~ ^ $ @");
    }
    return true;
}

// Folding A-Z never changes the length, so titles of different length can be told apart at once.
// "Neon" and "NEON" are the same title, while two that differ in the case of an accented letter
// are not.
bool ContentSource::SameTitle(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Starts by clearing `out`, so nothing from an earlier load survives. After a failure it may hold
// the part read so far and should not be used.
bool ContentSource::Load(const std::string& dir, ContentSource& out, std::string& error) {
    out = ContentSource();
    out.dir = dir;
    std::string text;
    const std::string songsPath = dir + "/songs.json";
    if (!ReadText(songsPath, text)) {
        error = songsPath + ": cannot be read";
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is not an array.
    // Broken JSON and JSON of another shape thus end in the same message.
    json songs = json::parse(text, nullptr, false);
    if (!songs.is_array()) {
        error = songsPath + ": not a JSON array";
        return false;
    }
    for (size_t i = 0; i < songs.size(); ++i) {
        SongEntry s;
        std::string e;
        if (!ParseSong(songs[i], s, e)) {
            // The song is named by its place in the file, counted from 1, because its id may be
            // the very thing that is missing or wrong.
            error = songsPath + ": song " + std::to_string(i + 1) + ": " + e;
            return false;
        }
        out.songs.push_back(s);
    }

    const std::string patternsPath = dir + "/patterns.json";
    if (!ReadText(patternsPath, text)) {
        error = patternsPath + ": cannot be read";
        return false;
    }
    json pats = json::parse(text, nullptr, false);
    if (!pats.is_array() || pats.empty()) {
        error = patternsPath + ": not a non-empty JSON array";
        return false;
    }
    for (size_t i = 0; i < pats.size(); ++i) {
        const json& p = pats[i];
        const std::string where = patternsPath + ": pattern " + std::to_string(i + 1) + ": ";
        // The order of these tests matters: `p` is const, and indexing a const object with a key
        // it doesn't have is not allowed, so contains() must come before each lookup.
        if (!p.is_object() || !p.contains("title") || !p["title"].is_string() || !p.contains("weights") ||
            !p["weights"].is_array() || p["weights"].size() != 4) {
            error = where + "needs a \"title\" and four \"weights\"";
            return false;
        }
        LanePattern lp;
        lp.title = p["title"].get<std::string>();
        for (int k = 0; k < 4; ++k) {
            // A weight written as 2.0 is refused as well, because the test is on the JSON number
            // type and not on the value.
            if (!p["weights"][k].is_number_integer() || p["weights"][k].get<int>() < 0) {
                error = where + "weights must be whole numbers of at least 0";
                return false;
            }
            lp.weights[k] = p["weights"][k].get<int>();
        }
        // From lane 1 only steps 0..+3 stay on the track and from lane 4 only 0..-3; the builder
        // draws until a step fits, so step 0 or 1 must have weight or it may never find one.
        if (lp.weights[0] <= 0 && lp.weights[1] <= 0) {
            // Weights of 0, 0, 5, 5 stop here, while 0, 1, 0, 0 pass.
            error = where + "gives no weight to step 0 or 1, so some lane has no allowed step";
            return false;
        }
        // Without "offsets" the list stays empty, which is valid. A single entry that isn't a
        // number fails the whole load.
        if (p.contains("offsets")) {
            if (!p["offsets"].is_array()) {
                error = where + "\"offsets\" must be an array of numbers";
                return false;
            }
            for (const auto& o : p["offsets"]) {
                if (!o.is_number()) {
                    error = where + "\"offsets\" must be an array of numbers";
                    return false;
                }
                lp.offsets.push_back(o.get<double>());
            }
        }
        out.patterns.push_back(lp);
    }

    // These values are the complete recipe when menu.json can't be opened. When it is read, style,
    // seed, bpm and length must all be given, while the title and artist stay as set here.
    out.menuMusic.title = "mainBGM";
    out.menuMusic.artist = "Rhythmora";
    out.menuMusic.style = Style::Chill;
    out.menuMusic.seed = 20240901;
    out.menuMusic.bpm = 88;
    out.menuMusic.lengthSeconds = 66;
    out.menuMusic.loop = true;
    const std::string menuPath = dir + "/menu.json";
    if (ReadText(menuPath, text)) {
        json m = json::parse(text, nullptr, false);
        std::string style, e;
        uint64_t seed = 0;
        if (!m.is_object() || !Get(m, "style", style, true, e) || !Get(m, "seed", seed, true, e) ||
            !Get(m, "bpm", out.menuMusic.bpm, true, e) ||
            !Get(m, "length", out.menuMusic.lengthSeconds, true, e)) {
            // `e` is still empty only if the first test failed, before Get was called, so an empty
            // text means that the file wasn't an object.
            error = menuPath + ": " + (e.empty() ? "not a JSON object" : e);
            return false;
        }
        auto st = StyleProfile::Parse(style);
        if (!st || !(out.menuMusic.bpm >= 60 && out.menuMusic.bpm <= 200) ||
            !(out.menuMusic.lengthSeconds >= 20 && out.menuMusic.lengthSeconds <= 600)) {
            error = menuPath + ": needs a known style, a bpm within 60 .. 200 and a length within 20 .. 600";
            return false;
        }
        out.menuMusic.style = *st;
        out.menuMusic.seed = seed;
        out.menuMusic.loop = true;
    }

    const std::string tasksPath = dir + "/tasks.json";
    // Read straight into the result and kept as text. TaskTable::Check only decides whether it is
    // accepted.
    if (!ReadText(tasksPath, out.tasksJson)) {
        error = tasksPath + ": cannot be read";
        return false;
    }
    std::string taskError;
    if (!TaskTable::Check(out.tasksJson, taskError)) {
        error = tasksPath + ": " + taskError;
        return false;
    }
    // Has to come last, since it looks up the songs' pattern names among the patterns loaded
    // above.
    return out.Validate(error);
}

// Walks the songs once, with sets of the ids and titles seen so far, so a duplicate is reported at
// its second use. It reads only the members, so it can be run again after songs have been added in
// memory.
bool ContentSource::Validate(std::string& error) const {
    std::set<int> ids;
    std::set<std::string> titles, patternTitles;
    for (const auto& p : patterns) patternTitles.insert(p.title);
    for (const auto& s : songs) {
        std::string why;
        if (!IsSafeName(s.title, &why)) {
            error = "song " + std::to_string(s.id) + ": the title \"" + s.title + "\" " + why;
            return false;
        }
        if (!ids.insert(s.id).second) {
            error = "song id " + std::to_string(s.id) + " is used twice";
            return false;
        }
        // The same folding as in SameTitle, done on a copy so that the title keeps its own case.
        // If one changes, the other must too, or they will disagree on which titles clash.
        std::string folded = s.title;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!titles.insert(folded).second) {
            error =
                "the title \"" + s.title + "\" is used twice (titles that differ only in case name one file)";
            return false;
        }
        // Pattern names are compared exactly, unlike titles: "Zigzag" does not find "zigzag".
        if (!patternTitles.count(s.pattern)) {
            error = "song " + std::to_string(s.id) + " names the lane pattern \"" + s.pattern +
                    "\", which does not exist";
            return false;
        }
        if (s.imported) {
            // Both paths get the same test. Two dots in a row are refused wherever they stand, so
            // a file called "take..2.mp3" is turned down too. Whether the files exist is not
            // checked here.
            for (const auto* f : {&s.musicFile, &s.analysisFile}) {
                if (f->empty() || f->front() == '/' || f->find("..") != std::string::npos) {
                    error = "song " + std::to_string(s.id) + ": the file \"" + *f +
                            "\" must lie inside the source folder";
                    return false;
                }
            }
        }
    }
    return true;
}

// Goes one above the highest id and doesn't fill gaps: 1, 2 and 7 give 8, and an empty catalogue
// gives 1.
int ContentSource::NextSongId() const {
    int id = 1;
    for (const auto& s : songs) id = std::max(id, s.id + 1);
    return id;
}

// Uses the ordered JSON type, so keys come out in the order they are set here, where the plain
// type would sort them by name. A field that ParseSong reads but this function doesn't write is
// lost when a catalogue is loaded and saved again.
std::string ContentSource::SongsJson(const std::vector<SongEntry>& songs) {
    using ojson = nlohmann::ordered_json;
    // Writes whole numbers without a fraction: 120.0 becomes 120, while 92.5 stays as it is. The
    // limit of 1e15 keeps the conversion to long long within range.
    auto number = [](double v) -> ojson {
        if (v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<long long>(v);
        return v;
    };
    ojson arr = ojson::array();
    for (const auto& s : songs) {
        ojson o = ojson::object();
        o["id"] = s.id;
        o["title"] = s.title;
        o["artist"] = s.artist;
        if (s.imported) {
            o["import"] = s.musicFile;
            o["analysis"] = s.analysisFile;
        } else {
            // The style is saved by name, the form in which ParseSong hands it to
            // StyleProfile::Parse.
            o["style"] = StyleProfile::For(s.recipe.style).name;
            o["seed"] = s.recipe.seed;
            o["bpm"] = number(s.recipe.bpm);
            o["length"] = number(s.recipe.lengthSeconds);
            // Leaving out a negative key, mode or form keeps it an open choice in the file instead
            // of writing -1 there.
            if (s.recipe.key >= 0) o["key"] = s.recipe.key;
            if (s.recipe.mode >= 0) o["mode"] = s.recipe.mode;
            if (s.recipe.form >= 0) o["form"] = s.recipe.form;
        }
        o["difficulty"] = s.difficulty;
        o["pattern"] = s.pattern;
        o["hot"] = s.hot;
        o["new"] = s.isNew;
        o["ship"] = s.ship;
        o["daily"] = s.daily;
        o["unlockType"] = s.unlockType;
        o["unlockNum"] = s.unlockNum;
        arr.push_back(o);
    }
    return arr.dump(2) + "\n";
}

}  // namespace ContentTools
