/*
 * Picks the song of the day from its own record list, with DataManager's static helpers doing the
 * loading, filtering and lookup. The song index, the date it was set and two achievement flags
 * live in PlayerPrefs, so they outlast a restart. GetTodaySong is what moves the day on: asking
 * for the song can write all of these values.
 */
#include "Catalogue/ChallengeManager.h"

#include "Catalogue/DataManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/PrefKeys.h"
#include "Records/ProfileDate.h"
#include "Records/SongData.h"

using Engine::DateTime;
using Engine::PlayerPrefs;

ChallengeManager* ChallengeManager::Instance() {
    return Engine::FindOrCreateManager(instance_, "ChallengeManager");
}

void ChallengeManager::Awake() {
    instance_ = Engine::Ref<ChallengeManager>(this);
    Engine::DontDestroyOnLoad(gameObject());
    // The flag true marks the records as daily, which keeps their favourite changes out of
    // DataManager's list.
    DataManager::LoadSongRecords("DailySongList", true, SongDataList);
}

const std::vector<SongData*>& ChallengeManager::GetAllSongList() {
    return DataManager::BuildDifficultyList(SongDataList, "normal", AllSongList);
}

const std::vector<SongData*>& ChallengeManager::GetLevelListBySongID(int songID) {
    return DataManager::LevelsOfSong(SongDataList, LevelDic, songID);
}

SongData* ChallengeManager::GetLevelDataByLevelID(int levelID) {
    return DataManager::FindLevel(SongDataList, levelID);
}

int ChallengeManager::GetTodaySongIdx() {
    // -1 stands for no song chosen yet, so the first advance lands on index 0.
    return PlayerPrefs::GetInt(PrefKeys::DailySongIndex, -1);
}
void ChallengeManager::SetTodaySongIdx(int idx) {
    PlayerPrefs::SetInt(PrefKeys::DailySongIndex, idx);
}

DateTime ChallengeManager::GetDailySongTime() {
    // With no stored time, yesterday is used, so a first run compares against an earlier day.
    std::string fallback = ProfileDate::Format(DateTime::Now().AddDays(-1));
    return ProfileDate::Parse(PlayerPrefs::GetString(PrefKeys::DailySongTime, fallback));
}

void ChallengeManager::SetDailySongTime(const DateTime& time) {
    PlayerPrefs::SetString(PrefKeys::DailySongTime, ProfileDate::Format(time));
}

bool ChallengeManager::CanUpdateDailySong() {
    return ProfileDate::IsNewDay(GetDailySongTime(), DateTime::Now());
}

bool ChallengeManager::AcieveHaveGet(int ahieveID) {
    return PlayerPrefs::GetInt(PrefKeys::DailySongAcieveMent(ahieveID), 0) != 0;
}

void ChallengeManager::SaveAcieveHaveGet(int ahieveID, int vaule) {
    PlayerPrefs::SetInt(PrefKeys::DailySongAcieveMent(ahieveID), vaule);
}

// Stores the date and index together and clears both achievement flags, so yesterday's claims do
// not block today's.
void ChallengeManager::StartNewDay(int idx) {
    SetDailySongTime(DateTime::Now());
    SetTodaySongIdx(idx);
    SaveAcieveHaveGet(0, 0);
    SaveAcieveHaveGet(1, 0);
}

SongData* ChallengeManager::GetTodaySong() {
    const auto& all = GetAllSongList();
    int idx = GetTodaySongIdx();
    // On the same day the stored index is used unchanged.
    if (CanUpdateDailySong()) {
        ++idx;
        StartNewDay(idx);
    }
    // With five songs, index 4 becomes 5 on the next day, fails this test and falls through to the
    // restart at 0.
    if (idx >= 0 && idx < static_cast<int>(all.size())) {
        Engine::Log::Debug("ChallengeManager", "today's song ", idx, ": ", all[idx]->SongName);
        return all[idx];
    }
    // After the last daily song the list starts over.
    StartNewDay(0);
    if (all.empty()) {
        Engine::Log::Error("ChallengeManager", "daily song list has no normal level");
        return nullptr;
    }
    return all[0];
}

bool ChallengeManager::HaveGetReward() {
    // Comes before the flags are read, because on a new day this call resets them.
    SongData* today = GetTodaySong();
    if (!today) return false;
    for (SongData* s : GetLevelListBySongID(today->SongID)) {
        // Flag 0 needs 3 stars on the normal level and flag 1 needs 6. With 4 stars and flag 0
        // already set, nothing is left to claim.
        if (s->Difficulty != "normal" || s->LevelStar < 3) continue;
        if (!AcieveHaveGet(0)) return true;
        if (s->LevelStar >= 6 && !AcieveHaveGet(1)) return true;
    }
    return false;
}
