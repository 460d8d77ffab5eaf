/*
 * Keeps the player's profile in the preference store, with part of it mirrored in static fields
 * for quick reading. LoadData fills those fields, either directly from InitData or on a worker
 * thread started by BeginInitData, in which case InitData waits for the worker. After that, the
 * cached values' setters update the field and the store together, while the other accessors go
 * straight to the store. A first launch builds the starting profile through the same setters.
 */
#include "Profile/PlayerLocalData.h"

#include <algorithm>
#include <future>

#include "Catalogue/DataManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/GameConfig.h"
#include "Records/PrefKeys.h"
#include "Records/ProfileDate.h"
#include "Records/SongData.h"

using Engine::DateTime;
using Engine::PlayerPrefs;

namespace {
// A load started by BeginInitData, taken by the next InitData.
std::shared_future<void>& PendingLoad() {
    static std::shared_future<void> pending;
    return pending;
}
}  // namespace

std::shared_future<void> PlayerLocalData::BeginInitData() {
    // A valid future marks a load not yet collected, so a second call before InitData gets the
    // same load instead of starting another.
    if (!PendingLoad().valid()) PendingLoad() = std::async(std::launch::async, [] { LoadData(); }).share();
    return PendingLoad();
}

void PlayerLocalData::InitData() {
    if (PendingLoad().valid()) {
        // The future is taken out and cleared before get(), so if the load threw, a later InitData
        // loads afresh instead of meeting the same failure again.
        std::shared_future<void> load = std::move(PendingLoad());
        PendingLoad() = {};
        // get() hands on what the worker threw, as a load on this thread would have.
        load.get();
        return;
    }
    LoadData();
}

void PlayerLocalData::LoadData() {
    // Never written at the first launch: a profile without the key plays without the marks.
    colorBlindMode_.Set(PlayerPrefs::GetInt(PrefKeys::ColorBlindMode, 0) != 0);
    if (IsFirstEnterGame()) {
        // One commit, the mark last: a launch killed half-way leaves no mark and no half profile,
        // so the next launch starts over.
        PlayerPrefs::Batch([] {
            // These setters fill the cached fields as well as the store, so this branch can return
            // without reading anything back.
            SetThemeUnlock(GameConfig::deThemeID, 1);
            SetThemeUnlock(GameConfig::deBallThemeID, 1);
            SetCoin(GameConfig::defaultCoin);
            SetSensitivity(GameConfig::deSensitivity);
            SetVibration(GameConfig::deVibration);
            SetPlayerStar(0);
            SetBgmVolume(GameConfig::deBgmVolume);
            SetSoundsVolume(GameConfig::deSoundsVolume);
            SetIsFirstPlay(true);
            SetTrialThemeNum(0);
            SetPlayerFinishBoxCount(0);
            SetFirstEnterGame();
        });
        // Chest progress of a fresh profile lives in memory only.
        playerFinishSongCount_ = 0;
        return;
    }
    // A negative stored amount, say -5, loads as 0; the store itself is not corrected here.
    coin_.Set(std::max(0, PlayerPrefs::GetInt(PrefKeys::PlayerCoin, 0)));
    playerStar_.Set(PlayerPrefs::GetInt(PrefKeys::PlayerStar, 0));
    // The fallbacks from here on are zeros, not the GameConfig starting values: a key absent from
    // an existing profile does not bring its first-launch default back.
    bgmVolume_.Set(PlayerPrefs::GetFloat(PrefKeys::PlayerBgmVolume, 0.0f));
    soundsVolume_.Set(PlayerPrefs::GetFloat(PrefKeys::PlayerSoundsVolume, 0.0f));
    vibration_ = PlayerPrefs::GetInt(PrefKeys::PlayerVibration, 0);
    sensitivity_ = PlayerPrefs::GetFloat(PrefKeys::PlayerSensitivity, 0.0f);
    isFirstPlay_ = PlayerPrefs::GetInt(PrefKeys::PlayerIsFirstPlay, 0) != 0;
    trialThemeNum_ = PlayerPrefs::GetInt(PrefKeys::TrialThemeNum, 0);
    // The first launch leaves this key unwritten, so 0 is the normal answer until
    // SetPlayerFinishSongCount has run.
    playerFinishSongCount_ = PlayerPrefs::GetInt(PrefKeys::PlayerFinishSongCount, 0);
    // Going through the setter writes the value back, so the key exists after every load even if
    // it was absent before.
    SetPlayerFinishBoxCount(PlayerPrefs::GetInt(PrefKeys::PlayerFinishBoxCount, 0));
}

void PlayerLocalData::SetCoin(int v) {
    // Clamped once, before both writes, so the store and the bound readers agree: SetCoin(-3)
    // stores 0 and sets 0.
    const int coins = std::max(0, v);
    PlayerPrefs::SetInt(PrefKeys::PlayerCoin, coins);
    coin_.Set(coins);
}
void PlayerLocalData::SetPlayerStar(int v) {
    PlayerPrefs::SetInt(PrefKeys::PlayerStar, v);
    playerStar_.Set(v);
}
void PlayerLocalData::SetBgmVolume(float v) {
    PlayerPrefs::SetFloat(PrefKeys::PlayerBgmVolume, v);
    bgmVolume_.Set(v);
}
void PlayerLocalData::SetSoundsVolume(float v) {
    PlayerPrefs::SetFloat(PrefKeys::PlayerSoundsVolume, v);
    soundsVolume_.Set(v);
}
void PlayerLocalData::SetColorBlindMode(bool on) {
    PlayerPrefs::SetInt(PrefKeys::ColorBlindMode, on ? 1 : 0);
    colorBlindMode_.Set(on);
}
void PlayerLocalData::SetVibration(int v) {
    // This and the other plain fields below have no readers to tell; a screen that shows them has
    // to ask again.
    vibration_ = v;
    PlayerPrefs::SetInt(PrefKeys::PlayerVibration, v);
}
void PlayerLocalData::SetSensitivity(float v) {
    sensitivity_ = v;
    PlayerPrefs::SetFloat(PrefKeys::PlayerSensitivity, v);
}
void PlayerLocalData::SetIsFirstPlay(bool v) {
    isFirstPlay_ = v;
    PlayerPrefs::SetInt(PrefKeys::PlayerIsFirstPlay, v ? 1 : 0);
}
void PlayerLocalData::SetTrialThemeNum(int v) {
    trialThemeNum_ = v;
    PlayerPrefs::SetInt(PrefKeys::TrialThemeNum, v);
}
void PlayerLocalData::SetPlayerFinishSongCount(int v) {
    playerFinishSongCount_ = v;
    PlayerPrefs::SetInt(PrefKeys::PlayerFinishSongCount, v);
}
void PlayerLocalData::SetPlayerFinishBoxCount(int v) {
    playerFinishBoxCount_ = v;
    PlayerPrefs::SetInt(PrefKeys::PlayerFinishBoxCount, v);
}

int PlayerLocalData::GetAudioOffset() {
    // A stored 450 reads as 300.
    return std::clamp(PlayerPrefs::GetInt(PrefKeys::PlayerAudioOffset, 0), kMinAudioOffset, kMaxAudioOffset);
}
void PlayerLocalData::SetAudioOffset(int milliseconds) {
    PlayerPrefs::SetInt(PrefKeys::PlayerAudioOffset,
                        std::clamp(milliseconds, kMinAudioOffset, kMaxAudioOffset));
}

bool PlayerLocalData::IsFirstEnterGame() {
    // Only the exact value 1 counts as the mark; a missing key or any other number means a first
    // launch.
    return PlayerPrefs::GetInt(PrefKeys::FirstEnterGame, 0) != 1;
}
void PlayerLocalData::SetFirstEnterGame() {
    PlayerPrefs::SetInt(PrefKeys::FirstEnterGame, 1);
}

// The readers treat any non-zero value as unlocked, and 0 locks the theme again.
void PlayerLocalData::SetThemeUnlock(int id, int unlock) {
    PlayerPrefs::SetInt(PrefKeys::ThemeUnlock(id), unlock);
}

bool PlayerLocalData::GetThemeUnlock(int id) {
    // The default ball theme is open whatever the store holds, even if its key was never written.
    if (id == GameConfig::deBallThemeID) return true;
    return PlayerPrefs::GetInt(PrefKeys::ThemeUnlock(id), 0) != 0;
}

std::vector<int> PlayerLocalData::GetThemeLockeds() {
    std::vector<int> out;
    // The two ends of SkinIds serve as a range and every id between them is tested, so the first
    // entry must be the lowest and the last the highest. The keys are read directly, without the
    // exception GetThemeUnlock makes for the default ball theme.
    for (int id = GameConfig::SkinIds.front(); id <= GameConfig::SkinIds.back(); ++id)
        if (PlayerPrefs::GetInt(PrefKeys::ThemeUnlock(id), 0) == 0) out.push_back(id);
    return out;
}

void PlayerLocalData::SetSelectBallSkin(int skinId) {
    PlayerPrefs::SetInt(PrefKeys::BallSkin, skinId);
}
int PlayerLocalData::GetSelectBallSkin() {
    return PlayerPrefs::GetInt(PrefKeys::BallSkin, GameConfig::deBallThemeID);
}
void PlayerLocalData::SetThemeVideoTimes(int id, int num) {
    PlayerPrefs::SetInt(PrefKeys::ThemeVideoTimes(id), num);
}
int PlayerLocalData::GetThemeVideoTimes(int id) {
    return PlayerPrefs::GetInt(PrefKeys::ThemeVideoTimes(id), 0);
}
int PlayerLocalData::GetPlayingSongIdx() {
    return PlayerPrefs::GetInt(PrefKeys::PlaySongIdx, 0);
}
void PlayerLocalData::SetPlayingSongIdx(int idx) {
    PlayerPrefs::SetInt(PrefKeys::PlaySongIdx, idx);
}

SongData* PlayerLocalData::GetNextPlaySongDataMain(int idx) {
    auto& list = DataManager::Instance()->GetAllSongList("normal");
    Engine::Log::Debug("Profile", "normal song list holds ", list.size(), " songs");
    if (list.empty()) {
        // No caller should ask before the catalogue loads; answer "no song" rather than index an empty list.
        Engine::Log::Error("Profile", "no song of difficulty normal in the catalogue");
        return nullptr;
    }
    // With ten songs, index 10 gives song 0, and so does -1. A caller can therefore pass the
    // current index plus one without checking for the end.
    if (idx < 0 || idx >= static_cast<int>(list.size())) idx = 0;
    return list[idx];
}

bool PlayerLocalData::IsAcceptProctol() {
    return PlayerPrefs::GetInt(PrefKeys::IsAcceptProctol, 0) != 0;
}
void PlayerLocalData::SetAcceptProctol(int num) {
    PlayerPrefs::SetInt(PrefKeys::IsAcceptProctol, num);
}
bool PlayerLocalData::IsRate() {
    return PlayerPrefs::GetInt(PrefKeys::IsRate, 0) != 0;
}
void PlayerLocalData::SetRate(int num) {
    PlayerPrefs::SetInt(PrefKeys::IsRate, num);
}

bool PlayerLocalData::CanShowRate() {
    DateTime now = DateTime::Now();
    // The default is "a day ago", so the prompt is never due before it has been dismissed once.
    std::string fallback = ProfileDate::Format(now.AddDays(-1));
    DateTime last = ProfileDate::Parse(PlayerPrefs::GetString(PrefKeys::ShowRateTime, fallback));
    // The wait must exceed 48 hours: 49 hours after the stored time the prompt is due, at exactly
    // 48 it is not. The fallback above gives only 24 hours, and a recorded rating rules the prompt
    // out for good while it stays set.
    return now.SecondsSince(last) > 48.0 * 3600.0 && !IsRate();
}

void PlayerLocalData::SetShowRateTime(const DateTime& time) {
    PlayerPrefs::SetString(PrefKeys::ShowRateTime, ProfileDate::Format(time));
}

bool PlayerLocalData::CanShowDaily() {
    // Without a stored time the comparison runs against a date decades back.
    DateTime last = ProfileDate::Parse(PlayerPrefs::GetString(PrefKeys::DailyTime, "1970-1-1 00:00:00"));
    return ProfileDate::IsNewDay(last, DateTime::Now());
}

void PlayerLocalData::SetDailyTime(const DateTime& time) {
    PlayerPrefs::SetString(PrefKeys::DailyTime, ProfileDate::Format(time));
}

int PlayerLocalData::GetSaveVersion() {
    return PlayerPrefs::GetInt(PrefKeys::SaveVersion, 0);
}
void PlayerLocalData::SetSaveVersion(int num) {
    PlayerPrefs::SetInt(PrefKeys::SaveVersion, num);
}
std::string PlayerLocalData::GetUserId() {
    return PlayerPrefs::GetString(PrefKeys::PlayerUserId, "");
}
void PlayerLocalData::SetUserId(const std::string& userId) {
    PlayerPrefs::SetString(PrefKeys::PlayerUserId, userId);
}

bool PlayerLocalData::CanShowTrialTheme(const std::string& songName) {
    // The stored flag works as "already offered": non-zero refuses. A theme the player already has
    // is not offered either.
    if (songName != GameConfig::trialThemeSongName ||
        PlayerPrefs::GetInt(PrefKeys::CanShowTrialTheme, 0) != 0 || GetThemeUnlock(GameConfig::trialThemeID))
        return false;
    // Asking uses up the offer: the first true answer sets the flag, so the next call returns
    // false. Call this only when the theme will really be shown.
    PlayerPrefs::SetInt(PrefKeys::CanShowTrialTheme, 1);
    return true;
}

bool PlayerLocalData::ShowShopRed() {
    // A missing key reads as 1, so the mark is on until SetShowShopRed(0) is called.
    return PlayerPrefs::GetInt(PrefKeys::ShowShopRed, 1) != 0;
}
void PlayerLocalData::SetShowShopRed(int value) {
    PlayerPrefs::SetInt(PrefKeys::ShowShopRed, value);
}

QualityLevel PlayerLocalData::GetQualityData() {
    int v = PlayerPrefs::GetInt(PrefKeys::PlayerQualityLevel, static_cast<int>(QualityLevel::High));
    // The range is checked before the cast, so a stored 7 or -1 reads as High instead of becoming
    // a value outside 0 to 3.
    if (v < 0 || v > 3) v = static_cast<int>(QualityLevel::High);
    return static_cast<QualityLevel>(v);
}
void PlayerLocalData::SetQuality(QualityLevel level) {
    PlayerPrefs::SetInt(PrefKeys::PlayerQualityLevel, static_cast<int>(level));
}
