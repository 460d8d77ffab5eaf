#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Records/ContentAddress.h"
#include "build/ContentSource.h"
#include "build/SongList.h"

namespace ContentTools {

// The content build: from the content source to the two folders the game is served from.
//
// The app package (Resources/):
//   GameData/SongList_v2.json, GameData/DailySongList.json   encrypted fallback lists
//   GameData/PathWeight.json, GameData/task.json             plain lane patterns and task table
//   Level/<song>-hard.json, Musics/<song>.mp3, Pictures/<id>.png   the songs that ship
//   Sounds/<name>.wav (every interface sound), Sounds/mainBGM.mp3
// The content server folder:
//   Rhythmora/conf/version_v2.json (MD5s of the two lists), SongList_v2.json, DailySongList.json
//   Rhythmora/level/<song>-hard.json, music/audition/<song>.mp3 (30 s previews)
//   music/songs/<song>.mp3 and pictures/<id>.png (the addresses in the song records)
//
// The same source gives the same bytes, file for file.
class ContentBuilder {
public:
    struct Options {
        std::string sourceDir;
        std::string resourcesOut;  // empty: not written
        std::string serverOut;     // empty: not written
        std::string baseUrl = ContentAddress::DefaultServer();
        std::string appVersion = "0.1.0";
        std::string cacheDir;  // renders kept between builds; empty: none
        std::string salt;
        std::string keyText;  // empty: the configured data key
        std::string ivText;   // empty: the configured IV text
        int jobs = 0;         // 0: one per core
        std::function<void(const std::string&)> log;
    };

    struct Result {
        int songs = 0;
        int rendered = 0;
        int fromCache = 0;
        int filesWritten = 0;
        double seconds = 0;
    };

    static bool Build(const Options& options, Result& result, std::string& error);
    // Makes one song's music into the cache, if it is not there yet, so that a build system can
    // run the songs as steps of their own: a song id, or "mainBGM" for the menu music.
    // `rendered` says whether it had to be rendered.
    static bool RenderOne(const Options& options, const std::string& which, bool& rendered,
                          std::string& error);

    // The level records of a song: "normal" (LevelID 1000 + id) then "hard" (2000 + id); the
    // daily list's own record uses 3000 + id. SongUrl is empty for songs that ship.
    static std::vector<SongRecord> Records(const SongEntry& song, int endTime, double bpm,
                                           const std::string& baseUrl);
    static SongRecord DailyRecord(const SongEntry& song, int endTime, double bpm, const std::string& baseUrl);
    static std::string PatternsJson(const std::vector<LanePattern>& patterns);
    static std::string VersionJson(const std::string& version, const std::string& songListMd5,
                                   const std::string& dailyMd5);
    // File stem of a song's chart: its name followed by "-hard", whatever the level.
    static std::string ChartStem(const std::string& songName) { return songName + "-hard"; }
};

}  // namespace ContentTools
