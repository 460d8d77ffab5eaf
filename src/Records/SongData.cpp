/*
 * Builds a level's description from a positional record and lays the player's stored bests over
 * it. The JSON constructor delegates to the text one, which checks the length, converts the fields
 * and then calls ReadStoredValues. That order matters because the store keys are built from
 * LevelID. The setters write the field and the store together under the same keys, and SetFavorite
 * also posts the change.
 */
#include "Records/SongData.h"

#include "Engine/Storage/PlayerPrefs.h"
#include "Records/SongUnlockType.h"

namespace {
SongData::SenderProvider& Sender() {
    // The provider is allocated once and not deleted, so it outlives the static objects destroyed
    // at exit.
    static SongData::SenderProvider* p = new SongData::SenderProvider();
    return *p;
}

// Positions 14 and 15: empty leaves false, otherwise exactly "1" is true.
bool Flag(std::string_view text, bool current) {
    return text.empty() ? current : text == "1";
}
}  // namespace

SongData::SongData(const JsonElement& record) : SongData(RecordTexts(record, kPositions)) {}

SongData::SongData(const RecordTexts& t) {
    if (t.size() < kPositions)
        throw RecordError("song record has " + std::to_string(t.size()) + " values, needs " +
                          std::to_string(kPositions));
    LevelID = t.Int(0, "level id");
    // LevelID 2015 gives SongID 15, and so does 1015.
    SongID = LevelID % 1000;
    SongName = std::string(t[1]);
    Artist = std::string(t[2]);
    Difficulty = std::string(t[3]);
    UnlockType = std::string(t[4]);
    if (!t[5].empty()) UnlockNum = t.Int(5, "unlock amount");
    SongUrl = std::string(t[6]);
    HP = t.Int(7, "HP");
    ImgUrl = std::string(t[8]);
    RandomPath = std::string(t[9]);
    SongBPM = t.Float(10, "BPM");
    StartTime = t.Int(11, "start time");
    EndTime = t.Int(12, "end time");
    DifficultyType = RecordTexts::Split(t[13], ';');
    IsHotSong = Flag(t[14], IsHotSong);
    IsNewSong = Flag(t[15], IsNewSong);
    if (!t[16].empty()) Speed = t.Float(16, "speed");

    ReadStoredValues();

    // Video unlocks are offered as star unlocks.
    if (UnlockType == SongUnlockType::Video) {
        UnlockType = SongUnlockType::Star;
        UnlockNum = 0;
    }
}

void SongData::ReadStoredValues() {
    // One visit to the store for all four.
    const std::string id = std::to_string(LevelID);
    const std::string keys[4] = {id + kScoreSuffix, id + kStarSuffix, id + kCrownSuffix,
                                 id + kFavoriteSuffix};
    int v[4];
    // The reads below rely on v following the order of keys; 0 is the default passed for all four.
    Engine::PlayerPrefs::GetInts(keys, v, 0);
    LevelScore = v[0];
    LevelStar = v[1];
    LevelCrown = v[2];
    IsFavorite = v[3] == 1;
}

std::string SongData::StoredKey(const char* suffix) const {
    return std::to_string(LevelID) + suffix;
}

void SongData::SetLevelScore(int score) {
    LevelScore = score;
    Engine::PlayerPrefs::SetInt(StoredKey(kScoreSuffix), score);
}

void SongData::SetLevelStar(int star) {
    LevelStar = star;
    Engine::PlayerPrefs::SetInt(StoredKey(kStarSuffix), star);
}

void SongData::SetLevelCrown(int crown) {
    LevelCrown = crown;
    Engine::PlayerPrefs::SetInt(StoredKey(kCrownSuffix), crown);
}

void SongData::SetFavorite(bool isFlag) {
    IsFavorite = isFlag;
    // Stored before the post, so a listener that reads the store finds the new value.
    Engine::PlayerPrefs::SetInt(StoredKey(kFavoriteSuffix), isFlag ? 1 : 0);
    // An unset provider would throw when called, so it is tested first.
    Engine::Component* sender = Sender() ? Sender()() : nullptr;
    FavoriteBus::PostNotification(DataEvent::Favorite, sender, this, isFlag);
}

void SongData::SetFavoriteSender(SenderProvider provider) {
    Sender() = std::move(provider);
}
