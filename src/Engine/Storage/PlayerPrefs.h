#pragma once
#include <span>
#include <string>

namespace Engine {

// The persistent key/value preference store: an SQLite database in the persistent data folder,
// one row per key. Every set is committed before it returns, so a killed process leaves each
// key at its old or its new value.
class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    // Several ints in one visit to the store: one lock for all of them (records that read a few
    // stored values each, a thousand records at a time).
    static void GetInts(std::span<const std::string> keys, std::span<int> out, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    // Opens the store at a file (default: persistentDataPath + "/prefs.db"). Called lazily on first use;
    // the default store follows the data folder when it changes. A file that cannot be opened or read
    // is moved aside as "<file>.corrupt" and the store starts empty (false only if even that failed).
    static bool Open(const std::string& dbPath = "");
    static void Close();
    static const std::string& path();
    // False while the store runs from memory only (its file could neither be opened nor replaced):
    // values set then last until the process ends.
    static bool IsPersistent();
};

}  // namespace Engine
