#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Records/DataEvent.h"
#include "Records/EventManager.h"
#include "Records/JsonArrayReader.h"
#include "Records/PrefKeys.h"
#include "Records/RecordTexts.h"

// One level of one song, as the song lists describe it, with the player's bests for it.
//
// A song record is a JSON array of 17 values read by position (see the constructor). After
// them the level's four stored values are read from the preference store under the keys
// LevelID + "LevelScore" / "LevelStar" / "LevelCrown" / "IsFavorite".
//
// The catalogue owns the instances and every list shares them, so a record is handled by pointer.
class SongData {
public:
    static constexpr size_t kPositions = 17;

    int SongID = 0;  // LevelID modulo 1000: shared by every level of a song
    int LevelID = 0;
    std::string SongName;
    std::string Artist;
    std::string Difficulty;  // "normal" or "hard": the catalogue list of the level
    std::string UnlockType;
    int UnlockNum = 0;
    std::string SongUrl;  // empty for music packaged with the app
    int HP = 0;
    std::string ImgUrl;
    std::string RandomPath;  // title of the lane pattern for notes that give no lane
    float SongBPM = 0.0f;
    int StartTime = 0;  // ms
    int EndTime = 0;    // ms
    std::vector<std::string> DifficultyType;
    bool IsHotSong = false;
    bool IsNewSong = false;
    float Speed = 1.0f;
    int LevelScore = 0;
    int LevelStar = 0;
    int LevelCrown = 0;
    bool IsFavorite = false;
    bool isDailySong = false;
    int listIndex = 0;
    bool isAd = false;  // an advertisement slot in a song list, not a song

    SongData() = default;
    // Throws RecordError when a record has fewer than 17 values or a number that does not parse
    // (positions 0, 7, 10, 11, 12 always; 5 and 16 when not empty).
    explicit SongData(const JsonElement& record);
    explicit SongData(const RecordTexts& record);

    // Set the field and store it. No comparison with the old value: callers pass what to keep.
    void SetLevelScore(int score);
    void SetLevelStar(int star);
    void SetLevelCrown(int crown);
    // Stores 1 or 0, then posts DataEvent::Favorite with (this, isFlag) on FavoriteBus (Records/DataEvent.h).
    void SetFavorite(bool isFlag);

    // The stored key of this level for a suffix: decimal LevelID followed by the suffix.
    std::string StoredKey(const char* suffix) const;
    static constexpr const char* kScoreSuffix = PrefKeys::LevelScoreSuffix;
    static constexpr const char* kStarSuffix = PrefKeys::LevelStarSuffix;
    static constexpr const char* kCrownSuffix = PrefKeys::LevelCrownSuffix;
    static constexpr const char* kFavoriteSuffix = PrefKeys::IsFavoriteSuffix;

    // The sender of favourite posts is the catalogue manager, which lives above this module:
    // it hands in how to find it. Without one, posts go out with no sender.
    using SenderProvider = std::function<Engine::Component*()>;
    static void SetFavoriteSender(SenderProvider provider);

private:
    void ReadStoredValues();
};
