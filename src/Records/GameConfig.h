#pragma once
#include <array>
#include <string>

#include "Records/ContentAddress.h"

// Fixed values of the game, and the configuration values that a deployment sets in config.json.
// Constants are compile-time; the configurable ones start at their defaults and are replaced by
// ConfigFile::Load.
struct GameConfig {
    // Themes and skins share one id space: themes are small numbers, ball skins 1001..1014.
    static constexpr int deThemeID = 0;
    static constexpr int trialThemeID = 5;
    static constexpr int deBallThemeID = 1001;
    static constexpr std::array<int, 13> SkinIds = {1002, 1003, 1004, 1005, 1006, 1007, 1008,
                                                    1009, 1010, 1011, 1012, 1013, 1014};
    // Skins that replace the ball by the character model.
    static constexpr std::array<int, 5> SkinManIds = {1008, 1009, 1010, 1011, 1012};

    // Starting values of a new profile and the ranges of the settings.
    static constexpr int defaultCoin = 0;
    static constexpr float deBgmVolume = 0.5f;
    static constexpr float deSoundsVolume = 0.5f;
    static constexpr int deVibration = 20;
    static constexpr int maxVibration = 100;
    static constexpr float deSensitivity = 0.0f;
    static constexpr float maxSensitivity = 1.0f;

    // The song the trial theme offer is tied to.
    static constexpr const char* trialThemeSongName = "Say Were Sorry";

    // The revive offer: its countdown and the coin price of a revive.
    static constexpr float reviveTime = 5.0f;
    static constexpr int reviveCoin = 120;
    // Coins for each completed video in the coin shop.
    static constexpr int addVideoCoin = 80;

    // ---- configuration values (config.json) ----
    static inline std::string contentServer = ContentAddress::DefaultServer();
    // Empty: the profile stays on this device and nothing is sent to any account server.
    static inline std::string accountServer;
    static inline std::string promotionServer = "http://127.0.0.1:8752/";
    // The maker's policy host; the pages live at fixed paths on it.
    static inline std::string policyHost = ContentAddress::DefaultServer();
    static constexpr const char* termsPath = "/protocol/tos.html";
    static constexpr const char* privacyPolicyPath = "/protocol/privacy.html";
    static std::string TermsUrl() { return policyHost + termsPath; }
    static std::string PrivacyPolicyUrl() { return policyHost + privacyPolicyPath; }
    static inline std::string appPackageId = "com.rhythmora.game";
    static inline std::string analyticsAppName = "Rhythmora";
};
