#pragma once
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/DateTime.h"
#include "Profile/QualityLevel.h"
#include "Records/ObservableValue.h"

class SongData;

// The player's profile over the preference store. Cached values are loaded once by InitData and
// written through on every change; the rest are read from the store on every call.
class PlayerLocalData {
public:
    // Loads the cached values from the preference store (a new player's first launch writes the
    // starting profile first). When BeginInitData started a load, waits for that one instead.
    static void InitData();
    // Starts InitData's load on a worker thread. A first launch creates the store and writes the
    // starting profile, tens of milliseconds that then pass while the window is being made. Call
    // it before anything else touches the profile, and InitData before reading it: until then
    // the cached values belong to the worker. Whoever starts it waits for the returned load before
    // the process ends (the store's state is torn down by the exit handlers).
    static std::shared_future<void> BeginInitData();

    // Cached properties.
    static int Coin() { return coin_.Get(); }
    static void SetCoin(int v);  // never below 0
    static int PlayerStar() { return playerStar_.Get(); }
    static void SetPlayerStar(int v);
    static float BgmVolume() { return bgmVolume_.Get(); }
    static void SetBgmVolume(float v);
    static float SoundsVolume() { return soundsVolume_.Get(); }
    static void SetSoundsVolume(float v);

    // The values screens show, to bind to: each tells its readers when it changes (after the
    // store holds the new value). Set them through the setters above.
    static ObservableValue<int>& CoinValue() { return coin_; }
    static ObservableValue<int>& PlayerStarValue() { return playerStar_; }
    static ObservableValue<float>& BgmVolumeValue() { return bgmVolume_; }
    static ObservableValue<float>& SoundsVolumeValue() { return soundsVolume_; }
    // Colour-blind mode: every track colour also carries its own pattern (tiles, decoys, the
    // colour-change tile, the ball). Off by default; a run takes the setting at its set-up.
    static bool ColorBlindMode() { return colorBlindMode_.Get(); }
    static void SetColorBlindMode(bool on);
    static ObservableValue<bool>& ColorBlindModeValue() { return colorBlindMode_; }
    static int Vibration() { return vibration_; }
    static void SetVibration(int v);
    static float Sensitivity() { return sensitivity_; }
    static void SetSensitivity(float v);
    static bool IsFirstPlay() { return isFirstPlay_; }
    static void SetIsFirstPlay(bool v);
    static int TrialThemeNum() { return trialThemeNum_; }
    static void SetTrialThemeNum(int v);
    static int PlayerFinishSongCount() { return playerFinishSongCount_; }
    static void SetPlayerFinishSongCount(int v);
    static int PlayerFinishBoxCount() { return playerFinishBoxCount_; }
    static void SetPlayerFinishBoxCount(int v);

    // Read on every call.
    static bool IsFirstEnterGame();
    static void SetFirstEnterGame();
    static void SetThemeUnlock(int id, int unlock);
    static bool GetThemeUnlock(int id);
    static std::vector<int> GetThemeLockeds();
    static void SetSelectBallSkin(int skinId);
    static int GetSelectBallSkin();
    static void SetThemeVideoTimes(int id, int num);
    static int GetThemeVideoTimes(int id);
    static int GetPlayingSongIdx();
    static void SetPlayingSongIdx(int idx);
    // The song proposed next from the catalogue's "normal" list; wraps to the first song.
    // Null when the catalogue has no "normal" song at all.
    static SongData* GetNextPlaySongDataMain(int idx);
    static bool IsAcceptProctol();
    static void SetAcceptProctol(int num);
    static bool IsRate();
    static void SetRate(int num);
    static bool CanShowRate();
    static void SetShowRateTime(const Engine::DateTime& time);
    static bool CanShowDaily();
    static void SetDailyTime(const Engine::DateTime& time);
    static int GetSaveVersion();
    static void SetSaveVersion(int num);
    static std::string GetUserId();
    // Written once the game has signed in to the account server.
    static void SetUserId(const std::string& userId);
    static bool CanShowTrialTheme(const std::string& songName);
    static bool ShowShopRed();
    static void SetShowShopRed(int value);
    // Milliseconds the player hears the music late (+) or early (-) beyond the device's own
    // output latency: kMinAudioOffset..kMaxAudioOffset, 0 by default. Stored values outside the
    // range are clamped when read.
    static constexpr int kMinAudioOffset = -300;
    static constexpr int kMaxAudioOffset = 300;
    static int GetAudioOffset();
    static void SetAudioOffset(int milliseconds);
    static QualityLevel GetQualityData();
    static void SetQuality(QualityLevel level);

private:
    static void LoadData();

    static inline ObservableValue<int> coin_{0};
    static inline ObservableValue<int> playerStar_{0};
    static inline ObservableValue<float> bgmVolume_{0.0f};
    static inline ObservableValue<float> soundsVolume_{0.0f};
    static inline ObservableValue<bool> colorBlindMode_{false};
    static inline int vibration_ = 0;
    static inline float sensitivity_ = 0.0f;
    static inline bool isFirstPlay_ = false;
    static inline int trialThemeNum_ = 0;
    static inline int playerFinishSongCount_ = 0;
    static inline int playerFinishBoxCount_ = 0;
};
