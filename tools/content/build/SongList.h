#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// One level record of a song list, the seventeen positions the game reads.
struct SongRecord {
    int levelId = 0;
    std::string songName;
    std::string artist;
    std::string difficulty;  // "normal" or "hard"
    std::string unlockType;
    int unlockNum = 0;
    std::string songUrl;  // empty: the music ships inside the app
    int hp = 100;
    std::string imgUrl;
    std::string randomPath;
    double bpm = 120;
    int startTime = 0;
    int endTime = 0;
    std::string difficultyType;
    bool hot = false;
    bool isNew = false;
    double speed = 1.0;
};

class SongList {
public:
    // [[LevelID, "SongName", ...], ...]: numbers where the game parses numbers, text elsewhere.
    static std::string Json(const std::vector<SongRecord>& records);
    static std::string RecordJson(const SongRecord& r);
};

}  // namespace ContentTools
