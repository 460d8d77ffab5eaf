#pragma once
#include <functional>
#include <span>
#include <string>

namespace Engine {

// The persistent key/value preference store: an SQLite database in the persistent data folder,
// one row per key. Every set is committed before it returns, so a killed process leaves each
// key at its old or its new value.
//
// The store never gives up the player's data for a passing fault. A full disk, an I/O error or
// a lock held by another process leaves the file as it is: the store loads what the file holds,
// runs without saving (values live in memory, IsPersistent() is false) and writes the changes
// once the file can be written again. Only a file SQLite finds damaged is replaced: every row
// that can still be read is carried into a fresh file and the damaged one is kept beside it as
// "<file>.corrupt.N" (N = 1, 2, ...; earlier copies are never removed).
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
    // Folds the journal into the file; while the store runs without saving, tries to write the
    // changes kept in memory now.
    static void Save();

    // Runs `writes` and commits every set and delete it makes on this thread in one transaction:
    // a process killed at any moment leaves all of them or none. Reads inside see the new values.
    // Batches nest; the outermost one commits.
    static void Batch(const std::function<void()>& writes);

    // Opens the store at a file (default: persistentDataPath + "/prefs.db"). Called lazily on first
    // use; the default store follows the data folder when it changes. False when the store runs
    // without saving (see above).
    static bool Open(const std::string& dbPath = "");
    // Tries once more to write what is kept in memory, then closes the file.
    static void Close();
    static const std::string& path();
    // False while the store runs without saving: values set then last until the process ends
    // unless the file becomes writable again first.
    static bool IsPersistent();
};

}  // namespace Engine
