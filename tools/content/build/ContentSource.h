#pragma once
#include <string>
#include <vector>

#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// One song of the catalogue as its source describes it: either composed by the synthesiser from
// a style and a seed, or a player's own MP3 with its analysis beside it.
struct SongEntry {
    int id = 0;  // the song id: every level of the song has a LevelID equal to it modulo 1000
    std::string title;
    std::string artist;
    bool imported = false;
    std::string musicFile;     // imported: the MP3, relative to the source folder
    std::string analysisFile;  // imported: its tempo and onsets, relative to the source folder
    SongRecipe recipe;         // composed: what the arranger needs
    int difficulty = 3;        // 1 .. 5, sets the chart's minimum gap
    std::string pattern;       // lane pattern title (RandomPath)
    bool hot = false;
    bool isNew = false;
    bool ship = false;   // packaged with the app (music, chart and cover in Resources/)
    bool daily = false;  // also in the daily song list
    std::string unlockType = "star";
    int unlockNum = 0;
};

// A lane pattern as the source gives it: title, weights of the steps 0, ±1, ±2, ±3, offsets.
struct LanePattern {
    std::string title;
    int weights[4] = {0, 0, 0, 0};
    std::vector<double> offsets;
};

// The content source folder: songs.json (the catalogue), patterns.json (lane patterns),
// tasks.json (daily tasks and achievements), menu.json (the menu music, optional) and imported/
// (players' own songs).
class ContentSource {
public:
    std::string dir;
    std::vector<SongEntry> songs;
    std::vector<LanePattern> patterns;
    std::string tasksJson;  // checked, written out as it stands
    SongRecipe menuMusic;   // "mainBGM": menu.json, or the built-in calm loop when there is none

    // False with `error` naming the file and the entry at fault.
    static bool Load(const std::string& dir, ContentSource& out, std::string& error);

    // Checks that hold across files: unique ids and titles (in any case), every pattern named exists, every
    // title is a safe file name.
    bool Validate(std::string& error) const;

    // A song title becomes a file name in the app, on the server and on the player's device, so
    // it must not be able to name another place: no separators, no "..", no control characters,
    // nothing a URL or a file system treats specially, 1 to 64 bytes, no space or dot at the ends.
    static bool IsSafeName(const std::string& title, std::string* why = nullptr);
    // Whether two titles name the same file on a file system that ignores case (letters A-Z
    // folded; other bytes compared as they are).
    static bool SameTitle(const std::string& a, const std::string& b);

    // The songs file as text, for import to add to (stable order, two-space indent).
    static std::string SongsJson(const std::vector<SongEntry>& songs);
    // The next free song id (ids are kept below 1000 so that LevelID modulo 1000 gives them back).
    int NextSongId() const;
};

}  // namespace ContentTools
