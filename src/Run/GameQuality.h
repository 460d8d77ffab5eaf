#pragma once
#include "Profile/QualityLevel.h"

// The graphics quality in force: the player's stored choice, read once and cached.
class GameQuality {
public:
    static QualityLevel Level();
    // Forgets the cache so the next read goes back to the profile (after the player changes it).
    static void Reset() { level = QualityLevel::None; }
    static inline QualityLevel level = QualityLevel::None;
};
