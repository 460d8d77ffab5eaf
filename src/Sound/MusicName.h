/*
 * Compile-time strings that PlaySound uses both as the key of a sound's source and as the end of
 * its asset path, so editing a value changes which asset is loaded.
 */
#pragma once

// The sound names every caller passes to AudioManager; each is the file stem under "Sounds/".
struct MusicName {
    // PlayBGM reads this one itself and keeps its source outside the name map.
    static constexpr const char* bgm = "mainBGM";
    // The value, not the constant's name, has to match the asset.
    static constexpr const char* btn = "tap";
    static constexpr const char* start = "start";
    static constexpr const char* unlock = "unlock_song";
    static constexpr const char* popIn = "popIn";
    static constexpr const char* popOut = "popOut";
    static constexpr const char* getStar = "getStar";
    static constexpr const char* fullCombo = "fullCombo";
    static constexpr const char* complete = "complete";
    static constexpr const char* completeEndless = "completeEndless";
    static constexpr const char* error = "error";
    static constexpr const char* getgold = "getgold";
    static constexpr const char* getEnergy = "getEnergy";
    static constexpr const char* star_01 = "star_01";
    static constexpr const char* star_02 = "star_02";
    static constexpr const char* star_03 = "star_03";
    static constexpr const char* miss = "miss";
    static constexpr const char* pay = "pay";
    static constexpr const char* fever = "fever";
    static constexpr const char* hit = "hit";
};
