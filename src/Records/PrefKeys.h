#pragma once
#include <string>

// Every key the game keeps in the preference store, in one place. Composite keys are a fixed
// prefix followed directly by a decimal number; their letters are part of the stored format.
namespace PrefKeys {
// Profile, cached.
inline constexpr const char* PlayerCoin = "PlayerCoin";
inline constexpr const char* PlayerStar = "PlayerStar";
inline constexpr const char* PlayerBgmVolume = "PlayerBgmVolume";
inline constexpr const char* PlayerSoundsVolume = "PlayerSoundsVolume";
inline constexpr const char* PlayerVibration = "PlayerVibration";
inline constexpr const char* PlayerSensitivity = "PlayerSensitivity";
inline constexpr const char* PlayerIsFirstPlay = "PlayerIsFirstPlay";
inline constexpr const char* TrialThemeNum = "TrialThemeNum";
inline constexpr const char* PlayerFinishSongCount = "PlayerFinishSongCount";
inline constexpr const char* PlayerFinishBoxCount = "PlayerFinishBoxCount";
// Profile, read on every call.
inline constexpr const char* FirstEnterGame = "firstEnterGame";
inline constexpr const char* BallSkin = "BallSkin";
inline constexpr const char* PlaySongIdx = "PlaySongIdx";
inline constexpr const char* IsAcceptProctol = "IsAcceptProctol";
inline constexpr const char* IsRate = "IsRate";
inline constexpr const char* ShowRateTime = "ShowRateTime";
inline constexpr const char* DailyTime = "DailyTime";
inline constexpr const char* SaveVersion = "SaveVersion";
inline constexpr const char* PlayerUserId = "PlayerUserId";
// The random identifier this installation signs in to the account server with.
inline constexpr const char* PlayerDeviceId = "PlayerDeviceId";
inline constexpr const char* CanShowTrialTheme = "CanShowTrialTheme";
inline constexpr const char* ShowShopRed = "ShowShopRed";
inline constexpr const char* PlayerQualityLevel = "PlayerQualityLevel";
inline constexpr const char* PlayerAudioOffset = "PlayerAudioOffset";
// Colour-blind mode: 1 prints each track colour's pattern on tiles and ball; off (0) by default.
inline constexpr const char* ColorBlindMode = "ColorBlindMode";
// Tasks, daily song, in-house ads.
inline constexpr const char* DailyTaskTime = "DailyTaskTime";
inline constexpr const char* DailySongIndex = "DailySongIndex";
inline constexpr const char* DailySongTime = "DailySongTime";
inline constexpr const char* DailyWatchOurAdsCount = "DailyWatchOurAdsCount";
inline constexpr const char* LastDailyWatchOurAdsTime = "LastDailyWatchOurAdsTime";

inline std::string ThemeUnlock(int id) {
    return "PlayerThemeUnlock" + std::to_string(id);
}
inline std::string ThemeVideoTimes(int id) {
    return "SetThemeVideoTimes" + std::to_string(id);
}
// Per-level keys: the decimal level id followed by one of these.
inline constexpr const char* LevelScoreSuffix = "LevelScore";
inline constexpr const char* LevelStarSuffix = "LevelStar";
inline constexpr const char* LevelCrownSuffix = "LevelCrown";
inline constexpr const char* IsFavoriteSuffix = "IsFavorite";
inline std::string LevelScore(int levelId) {
    return std::to_string(levelId) + LevelScoreSuffix;
}
inline std::string LevelStar(int levelId) {
    return std::to_string(levelId) + LevelStarSuffix;
}
inline std::string LevelCrown(int levelId) {
    return std::to_string(levelId) + LevelCrownSuffix;
}
inline std::string IsFavorite(int levelId) {
    return std::to_string(levelId) + IsFavoriteSuffix;
}
inline std::string TaskCompleteCount(int taskId) {
    return "TaskCompleteCount" + std::to_string(taskId);
}
inline std::string TaskCompleteValue(int taskId) {
    return "TaskCompleteValue" + std::to_string(taskId);
}
inline std::string DailySongAcieveMent(int n) {
    return "DailySongAcieveMent" + std::to_string(n);
}
inline std::string AppIsNew(const std::string& packageId) {
    return "appIsNew" + packageId;
}
}  // namespace PrefKeys
