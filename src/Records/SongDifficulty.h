#pragma once
#include <string>

// Catalogue list names ("normal", "hard") and run kinds ("normal", "endless", "online").
struct SongDifficulty {
    static inline const std::string Normal = "normal";
    static inline const std::string Hard = "hard";
    static inline const std::string Expert = "online";
    static inline const std::string Endless = "endless";
    static inline const std::string Online = "online";
};
