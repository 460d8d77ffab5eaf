#pragma once
#include <functional>
#include <string>
#include <vector>

// Reads config.json: the copy beside the executable, then the player's own copy in the
// persistent data folder, each value overriding the last. A file that is missing is skipped; a
// file that does not parse, an unknown key or a value of the wrong type is logged and ignored,
// and every other value still applies.
class ConfigFile {
public:
    struct Setting {
        std::string key;
        std::function<void(const std::string&)> apply;
        bool secret = false;  // never logged
    };
    // Every configurable value of the game; modules add theirs at start-up.
    static void Register(Setting s);
    static const std::vector<Setting>& Settings();

    // Applies one file; returns false when it exists but cannot be used at all.
    static bool ApplyFile(const std::string& path);
    // Beside the executable, then the persistent data folder.
    static void LoadAll();
    static void RegisterGameSettings();
};
