#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/Ref.h"

class SongData;

// The daily song: a second, small catalogue from the daily song list, from which one song per
// calendar day is today's song, with two daily achievements reset each day.
class ChallengeManager : public Engine::Component {
public:
    static ChallengeManager* Instance();

    void Awake() override;

    const std::vector<SongData*>& GetAllSongList();
    const std::vector<SongData*>& GetLevelListBySongID(int songID);
    SongData* GetLevelDataByLevelID(int levelID);

    // Today's song; null only when the daily list has no "normal" song.
    SongData* GetTodaySong();
    int GetTodaySongIdx();
    void SetTodaySongIdx(int idx);
    Engine::DateTime GetDailySongTime();
    void SetDailySongTime(const Engine::DateTime& time);
    bool CanUpdateDailySong();
    bool AcieveHaveGet(int ahieveID);
    void SaveAcieveHaveGet(int ahieveID, int vaule);
    bool HaveGetReward();

    std::vector<std::unique_ptr<SongData>> SongDataList;

private:
    void StartNewDay(int idx);
    std::vector<SongData*> AllSongList;
    std::map<int, std::vector<SongData*>> LevelDic;  // same form as the catalogue's cache
    static inline Engine::Ref<ChallengeManager> instance_;
};
