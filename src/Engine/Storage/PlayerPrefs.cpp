#include "Engine/Storage/PlayerPrefs.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

// Durability: the database runs in WAL mode with synchronous=FULL, so every commit fsyncs the WAL
// before the setter returns. A killed process cannot lose or tear a committed row in either mode
// (WAL commits are atomic and the bytes are already in the OS page cache), but NORMAL would let
// the last commits vanish when the phone loses power. Preferences change on player actions, not
// per frame, so one fsync per change is cheap enough.

namespace Engine {
namespace {

constexpr std::string_view kCategory = "PlayerPrefs";

enum class ValueType : int { Int = 0, Float = 1, String = 2 };
using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::unordered_map<std::string, Value> cache;
    std::string path;
    // The data folder the default path was built from; a different folder later reopens the store.
    std::string openedForDataPath;
    bool explicitPath = false;
    bool open = false;
    bool persistent = false;
};

Store& S() {
    static Store s;
    return s;
}

void FinalizeAll(Store& s) {
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    sqlite3_finalize(s.removeAll);
    s.upsert = s.remove = s.removeAll = nullptr;
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Reads every row into `out`. Rows whose type and value disagree are skipped: the file came from
// disk and may have been edited or damaged by something other than this store.
bool LoadRows(sqlite3* db, std::unordered_map<std::string, Value>& out, std::string& error) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        int type = sqlite3_column_int(st, 1);
        int storage = sqlite3_column_type(st, 2);
        if (type == static_cast<int>(ValueType::Int) && storage == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                Log::Warning(kCategory, "skipping key '", key, "': integer out of range");
                continue;
            }
            out[key] = static_cast<int>(v);
        } else if (type == static_cast<int>(ValueType::Float) &&
                   (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            out[key] = static_cast<float>(sqlite3_column_double(st, 2));
        } else if (type == static_cast<int>(ValueType::Float) && storage == SQLITE_NULL) {
            // SQLite stores NaN as NULL.
            out[key] = std::numeric_limits<float>::quiet_NaN();
        } else if (type == static_cast<int>(ValueType::String) && storage == SQLITE_TEXT) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            out[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        } else {
            Log::Warning(kCategory, "skipping key '", key, "': unreadable value of type ", type);
        }
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Opens `file` (or an in-memory database for ":memory:"), sets it up and loads its rows.
bool TryOpen(Store& s, const std::string& file, std::string& error) {
    FinalizeAll(s);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &s.db, flags, nullptr) != SQLITE_OK) {
        error = s.db ? sqlite3_errmsg(s.db) : "out of memory";
        FinalizeAll(s);
        return false;
    }
    sqlite3_extended_result_codes(s.db, 1);
    // Another copy of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(s.db, 2000);

    bool ok = Exec(s.db, "PRAGMA journal_mode=WAL", error) && Exec(s.db, "PRAGMA synchronous=FULL", error);
    if (ok) {
        // A damaged file often opens fine and fails only on the pages it touches: check it all now,
        // while moving it aside still costs nothing.
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(s.db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK;
        if (ok) {
            int rc = sqlite3_step(st);
            const auto* res =
                rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : nullptr;
            ok = res && std::string_view(res) == "ok";
            if (!ok) error = res ? std::string("integrity check: ") + res : sqlite3_errmsg(s.db);
        } else {
            error = sqlite3_errmsg(s.db);
        }
        sqlite3_finalize(st);
    }
    ok =
        ok &&
        Exec(s.db,
             "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
             error);
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        if (!ok) return;
        if (sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(s.db);
            ok = false;
        }
    };
    prepare(
        "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
        &s.upsert);
    prepare("DELETE FROM prefs WHERE key = ?1", &s.remove);
    prepare("DELETE FROM prefs", &s.removeAll);
    std::unordered_map<std::string, Value> rows;
    ok = ok && LoadRows(s.db, rows, error);
    if (!ok) {
        FinalizeAll(s);
        return false;
    }
    s.cache = std::move(rows);
    return true;
}

// Moves a damaged database and its journal files out of the way, keeping them for inspection.
bool MoveAside(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool moved = true;
    if (fs::exists(fs::symlink_status(file, ec))) {
        fs::remove_all(file + ".corrupt", ec);
        fs::rename(file, file + ".corrupt", ec);
        if (ec) {
            Log::Error(kCategory, "cannot move ", file, " aside: ", ec.message());
            moved = false;
        }
    }
    // The journal belongs to the damaged file; a fresh database must not replay it.
    fs::remove(file + ".corrupt-wal", ec);
    fs::rename(file + "-wal", file + ".corrupt-wal", ec);
    fs::remove(file + "-shm", ec);
    return moved;
}

bool OpenLocked(Store& s, const std::string& requested) {
    s.explicitPath = !requested.empty();
    s.openedForDataPath = Application::persistentDataPath();
    s.path = s.explicitPath ? requested : s.openedForDataPath + "/prefs.db";
    s.cache.clear();
    s.open = true;

    std::error_code ec;
    auto parent = std::filesystem::path(s.path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    std::string error;
    if (TryOpen(s, s.path, error)) {
        s.persistent = true;
        return true;
    }
    Log::Error(kCategory, "cannot open ", s.path, " (", error, "); moving it aside and starting empty");
    if (MoveAside(s.path) && TryOpen(s, s.path, error)) {
        s.persistent = true;
        return true;
    }
    Log::Error(kCategory, "cannot create ", s.path, " (", error, "); preferences are kept in memory only");
    s.persistent = false;
    if (!TryOpen(s, ":memory:", error)) {
        Log::Error(kCategory, "in-memory store failed too: ", error);
        FinalizeAll(s);
    }
    return false;
}

// Lazily opens the store; a changed data folder (tests give every case its own) reopens it there.
void EnsureOpen(Store& s) {
    if (s.open && (s.explicitPath || s.openedForDataPath == Application::persistentDataPath())) return;
    OpenLocked(s, "");
}

bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool BindValue(sqlite3_stmt* st, const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return sqlite3_bind_int64(st, 3, *i) == SQLITE_OK;
    if (auto* f = std::get_if<float>(&v)) {
        if (std::isnan(*f)) return sqlite3_bind_null(st, 3) == SQLITE_OK;
        return sqlite3_bind_double(st, 3, static_cast<double>(*f)) == SQLITE_OK;
    }
    const auto& str = std::get<std::string>(v);
    return sqlite3_bind_text64(st, 3, str.data(), str.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

int WriteRow(Store& s, const std::string& key, const Value& v) {
    if (!s.upsert) return SQLITE_MISUSE;
    sqlite3_reset(s.upsert);
    sqlite3_clear_bindings(s.upsert);
    sqlite3_bind_text64(s.upsert, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_int(s.upsert, 2, static_cast<int>(v.index()));
    if (!BindValue(s.upsert, v)) return sqlite3_errcode(s.db);
    int rc = sqlite3_step(s.upsert);
    sqlite3_reset(s.upsert);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The file went bad while running. The cache holds every key, so a fresh file gets all of them back.
void Recover(Store& s) {
    auto keep = s.cache;
    Log::Error(kCategory, "database ", s.path, " is damaged; moving it aside and rewriting ", keep.size(),
               " keys");
    FinalizeAll(s);
    std::string error;
    if (!MoveAside(s.path) || !TryOpen(s, s.path, error)) {
        Log::Error(kCategory, "cannot recreate ", s.path, " (", error,
                   "); preferences are kept in memory only");
        s.persistent = false;
        TryOpen(s, ":memory:", error);
    }
    s.cache = keep;
    if (!s.db) return;
    std::string ignored;
    Exec(s.db, "BEGIN IMMEDIATE", ignored);
    for (auto& [k, v] : s.cache) WriteRow(s, k, v);
    if (!Exec(s.db, "COMMIT", error)) Log::Error(kCategory, "rewriting keys failed: ", error);
}

void Set(const std::string& key, Value v) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    // The cache is updated even when the write fails, so the game goes on with what the player chose.
    s.cache[key] = v;
    int rc = WriteRow(s, key, v);
    if (rc == SQLITE_OK) return;
    if (IsCorruption(rc)) {
        Recover(s);
        return;
    }
    Log::Error(kCategory, "cannot store key '", key, "': ", sqlite3_errstr(rc));
}

template <class T>
T Get(const std::string& key, const T& defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    auto it = s.cache.find(key);
    if (it == s.cache.end()) return defaultValue;
    // A key stored with another type reads as absent, as the platform store does.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

int RunDelete(sqlite3_stmt* st, const std::string* key) {
    if (!st) return SQLITE_MISUSE;
    sqlite3_reset(st);
    if (key) sqlite3_bind_text64(st, 1, key->data(), key->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return Get<int>(key, defaultValue);
}

void PlayerPrefs::GetInts(std::span<const std::string> keys, std::span<int> out, int defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    for (size_t i = 0; i < keys.size() && i < out.size(); ++i) {
        auto it = s.cache.find(keys[i]);
        const int* v = it == s.cache.end() ? nullptr : std::get_if<int>(&it->second);
        out[i] = v ? *v : defaultValue;
    }
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Get<float>(key, defaultValue);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key, defaultValue);
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Set(key, value);
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Set(key, value);
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Set(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    return s.cache.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    s.cache.erase(key);
    int rc = RunDelete(s.remove, &key);
    if (rc == SQLITE_OK) return;
    if (IsCorruption(rc)) {
        Recover(s);
        return;
    }
    Log::Error(kCategory, "cannot delete key '", key, "': ", sqlite3_errstr(rc));
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    s.cache.clear();
    int rc = RunDelete(s.removeAll, nullptr);
    if (rc == SQLITE_OK) return;
    if (IsCorruption(rc)) {
        Recover(s);
        return;
    }
    Log::Error(kCategory, "cannot delete all keys: ", sqlite3_errstr(rc));
}

void PlayerPrefs::Save() {
    // Every set is committed already; folding the journal into the main file keeps the WAL short.
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.db || !s.persistent) return;
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::Warning(kCategory, "checkpoint failed: ", sqlite3_errstr(rc));
}

bool PlayerPrefs::Open(const std::string& dbPath) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return OpenLocked(s, dbPath);
}

void PlayerPrefs::Close() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    FinalizeAll(s);
    s.cache.clear();
    s.open = false;
    s.persistent = false;
}

const std::string& PlayerPrefs::path() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    return s.path;
}

bool PlayerPrefs::IsPersistent() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    return s.persistent;
}

}  // namespace Engine
