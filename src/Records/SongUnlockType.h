#pragma once
#include <string>

// Unlock kinds of a level. Data only.
struct SongUnlockType {
    static inline const std::string Star = "star";
    static inline const std::string Coin = "coin";
    static inline const std::string Video = "video";
    static inline const std::string ClearHard = "clearHard";
};
