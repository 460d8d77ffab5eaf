#include "Engine/Storage/PlayerPrefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PrefsRecovery.h"

// Durability: the database runs in WAL mode with synchronous=FULL, so every commit fsyncs the WAL
// before the setter returns. A killed process cannot lose or tear a committed row in either mode
// (WAL commits are atomic and the bytes are already in the OS page cache), but NORMAL would let
// the last commits vanish when the phone loses power. Preferences change on player actions, not
// per frame, so one fsync per change is cheap enough.
//
// Faults: only what SQLite blames on the file (SQLITE_CORRUPT, SQLITE_NOTADB, a failed quick_check,
// a format or schema it cannot use) means the file is damaged. A full disk, an I/O error, another
// process's lock or a folder that cannot be created says nothing about the file's contents, so the
// file is left exactly as it is.

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kCategory = "PlayerPrefs";
// A lock held longer than this is treated like any other unavailable file: run from memory and try
// again later, rather than freeze the main thread on every set.
constexpr int kBusyTimeoutMs = 250;
// How soon a store running without saving tries its file again when something is written.
constexpr auto kRetryInterval = std::chrono::seconds(3);

enum class ValueType : int { Int = 0, Float = 1, String = 2 };
using Value = std::variant<int, float, std::string>;
using Rows = std::unordered_map<std::string, Value>;

// Changes the file has not taken yet: a value, or nothing for a deleted key.
struct Changes {
    bool deleteAll = false;
    std::map<std::string, std::optional<Value>> keys;

    bool empty() const { return !deleteAll && keys.empty(); }
    std::size_t size() const { return keys.size() + (deleteAll ? 1 : 0); }
    void ClearAll() {
        deleteAll = true;
        keys.clear();
    }
    void Merge(Changes&& later) {
        if (later.deleteAll) {
            *this = std::move(later);
            return;
        }
        for (auto& [k, v] : later.keys) keys[k] = std::move(v);
    }
    void ApplyTo(Rows& rows) const {
        if (deleteAll) rows.clear();
        for (auto& [k, v] : keys) {
            if (v)
                rows[k] = *v;
            else
                rows.erase(k);
        }
    }
};

enum class Mode {
    Saving,   // every change is committed to the file before the call returns
    Unsaved,  // the file's rows are loaded but it cannot be written: changes wait in memory
    Blind,    // the file could not even be read: nothing of this session may overwrite it
};

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    Rows cache;
    Changes pending;
    Mode mode = Mode::Saving;
    Clock::time_point nextRetry{};
    std::string path;
    // The data folder the default path was built from; a different folder later reopens the store.
    std::string openedForDataPath;
    bool explicitPath = false;
    bool open = false;
};

Store& S() {
    static Store s;
    return s;
}

// Sets and deletes of a running Batch on this thread, committed together when it ends.
thread_local int tBatchDepth = 0;
thread_local Changes tBatch;

void FinalizeAll(Store& s) {
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    sqlite3_finalize(s.removeAll);
    s.upsert = s.remove = s.removeAll = nullptr;
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Failures of the disk, the system or another process: they say nothing about the file's contents.
// Opening fails with anything else (SQLITE_CORRUPT, SQLITE_NOTADB, "unsupported file format", a
// schema that is not ours) only because of what the file holds.
bool IsUnavailable(int rc) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_NOLFS:
        case SQLITE_PROTOCOL:
        case SQLITE_AUTH:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

int Exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
}

// Takes a stored row into `out` when its type and value agree. The file came from disk and may
// have been edited or damaged by something other than this store.
void AddRow(Rows& out, PrefsRow&& row) {
    if (row.type == static_cast<int>(ValueType::Int)) {
        if (auto* i = std::get_if<std::int64_t>(&row.value)) {
            if (*i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) {
                Log::Warning(kCategory, "skipping key '", row.key, "': integer out of range");
                return;
            }
            out[std::move(row.key)] = static_cast<int>(*i);
            return;
        }
    } else if (row.type == static_cast<int>(ValueType::Float)) {
        if (auto* d = std::get_if<double>(&row.value)) {
            out[std::move(row.key)] = static_cast<float>(*d);
            return;
        }
        if (auto* i = std::get_if<std::int64_t>(&row.value)) {
            out[std::move(row.key)] = static_cast<float>(*i);
            return;
        }
        if (std::holds_alternative<std::monostate>(row.value)) {
            // SQLite stores NaN as NULL.
            out[std::move(row.key)] = std::numeric_limits<float>::quiet_NaN();
            return;
        }
    } else if (row.type == static_cast<int>(ValueType::String)) {
        if (auto* str = std::get_if<std::string>(&row.value)) {
            out[std::move(row.key)] = std::move(*str);
            return;
        }
    }
    Log::Warning(kCategory, "skipping key '", row.key, "': unreadable value of type ", row.type);
}

int LoadRows(sqlite3* db, Rows& out, std::string& error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        PrefsRow row;
        row.key.assign(k, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        row.type = sqlite3_column_int64(st, 1);
        switch (sqlite3_column_type(st, 2)) {
            case SQLITE_INTEGER:
                row.value = static_cast<std::int64_t>(sqlite3_column_int64(st, 2));
                break;
            case SQLITE_FLOAT:
                row.value = sqlite3_column_double(st, 2);
                break;
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                row.value = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
                break;
            }
            case SQLITE_NULL:
                row.value = std::monostate{};
                break;
            default:
                row.type = -1;  // a blob: never written by the store
        }
        AddRow(out, std::move(row));
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

enum class OpenStatus { Ok, Damaged, Unavailable };

// Opens `file`, sets it up, checks it and loads its rows into `rows`.
OpenStatus TryOpen(Store& s, const std::string& file, Rows& rows, std::string& error) {
    FinalizeAll(s);
    // Closing the last connection folds the journal into the file: a damaged file must stay as it
    // is, journal and all, until its rows are read and it is moved aside.
    auto keepAsItIs = [&] {
        if (s.db) sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    };
    auto fail = [&](int rc) {
        if (error.empty()) error = sqlite3_errstr(rc);
        const bool damaged = !IsUnavailable(rc);
        if (damaged) keepAsItIs();
        FinalizeAll(s);
        return damaged ? OpenStatus::Damaged : OpenStatus::Unavailable;
    };
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &s.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (s.db) error = sqlite3_errmsg(s.db);
        return fail(rc);
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);

    {
        // A damaged file often opens fine and fails only on the pages it touches: check it all now,
        // while its rows can still be carried over.
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(s.db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* res = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            std::string verdict = res ? res : "";
            sqlite3_finalize(st);
            if (verdict != "ok") {
                error = "integrity check: " + verdict;
                keepAsItIs();
                FinalizeAll(s);
                return OpenStatus::Damaged;
            }
        } else {
            error = sqlite3_errmsg(s.db);
            sqlite3_finalize(st);
            return fail(rc);
        }
    }
    // Only a file that passed its check may be changed (switching its journal rewrites the header).
    if ((rc = Exec(s.db, "PRAGMA journal_mode=WAL", error)) != SQLITE_OK) return fail(rc);
    if ((rc = Exec(s.db, "PRAGMA synchronous=FULL", error)) != SQLITE_OK) return fail(rc);
    rc =
        Exec(s.db,
             "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
             error);
    if (rc != SQLITE_OK) return fail(rc);
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        if (rc != SQLITE_OK) return;
        rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
        if (rc != SQLITE_OK) error = sqlite3_errmsg(s.db);
    };
    prepare(
        "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
        &s.upsert);
    prepare("DELETE FROM prefs WHERE key = ?1", &s.remove);
    prepare("DELETE FROM prefs", &s.removeAll);
    if (rc != SQLITE_OK) return fail(rc);
    rows.clear();
    if ((rc = LoadRows(s.db, rows, error)) != SQLITE_OK) return fail(rc);
    return OpenStatus::Ok;
}

void SyncFolder(const std::string& file) {
    auto parent = fs::path(file).parent_path();
    int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Exists(const std::string& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

void RemoveDatabaseFiles(const std::string& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(file + suffix, ec);
}

// The first "<file>.corrupt.N" not taken: every earlier copy stays for inspection.
std::string NextAsideName(const std::string& file) {
    for (int n = 1;; ++n) {
        std::string name = file + ".corrupt." + std::to_string(n);
        if (!Exists(name) && !Exists(name + "-wal")) return name;
    }
}

// A recovery builds the new file beside the damaged one and swaps the two by renames; killed between
// the renames, it leaves a finished new file and no database, which the next open takes.
void FinishInterruptedRebuild(const std::string& file) {
    const std::string fresh = file + ".recovering";
    if (!Exists(fresh)) return;
    std::error_code ec;
    if (!Exists(file) && !Exists(file + "-wal") && !Exists(fresh + "-journal")) {
        fs::rename(fresh, file, ec);
        if (!ec) {
            Log::Warning(kCategory, "finished an interrupted recovery of ", file);
            return;
        }
    }
    RemoveDatabaseFiles(fresh);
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

// Writes `rows` into a new file, then moves the damaged database aside (with its journal: it must
// never be replayed over the new file) and puts the new one in its place.
bool Rebuild(Store& s, const Rows& rows, std::string& error) {
    FinalizeAll(s);
    const std::string fresh = s.path + ".recovering";
    RemoveDatabaseFiles(fresh);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fresh.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA journal_mode=DELETE", error);
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA synchronous=FULL", error);
    if (rc == SQLITE_OK)
        rc = Exec(db,
                  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                  "BEGIN IMMEDIATE",
                  error);
    sqlite3_stmt* insert = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1,
                                &insert, nullptr);
    for (auto it = rows.begin(); rc == SQLITE_OK && it != rows.end(); ++it) {
        sqlite3_reset(insert);
        sqlite3_bind_text64(insert, 1, it->first.data(), it->first.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_int(insert, 2, static_cast<int>(it->second.index()));
        BindValue(insert, it->second);
        rc = sqlite3_step(insert);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(insert);
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT", error);
    if (rc != SQLITE_OK && error.empty()) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        RemoveDatabaseFiles(fresh);
        return false;
    }

    std::error_code ec;
    const std::string aside = NextAsideName(s.path);
    if (Exists(s.path)) {
        fs::rename(s.path, aside, ec);
        if (ec) {
            error = "cannot move the damaged file aside: " + ec.message();
            RemoveDatabaseFiles(fresh);
            return false;
        }
    }
    if (Exists(s.path + "-wal")) {
        fs::rename(s.path + "-wal", aside + "-wal", ec);
        if (ec) fs::remove(s.path + "-wal", ec);
        if (Exists(s.path + "-wal")) {
            error = "cannot move the damaged file's journal aside";
            fs::rename(aside, s.path, ec);
            RemoveDatabaseFiles(fresh);
            return false;
        }
    }
    fs::remove(s.path + "-shm", ec);
    fs::rename(fresh, s.path, ec);
    if (ec) {
        // The next open finishes the swap (see FinishInterruptedRebuild).
        error = "cannot put the recovered file in place: " + ec.message();
        return false;
    }
    SyncFolder(s.path);
    Log::Warning(kCategory, "damaged database kept as ", aside);
    return true;
}

// Every row still readable in the damaged file and its journal; false when the file cannot be read.
bool ReadDamaged(const std::string& file, Rows& rows) {
    std::string main, wal;
    bool exists = false, walExists = false;
    if (!PrefsRecovery::ReadFile(file, main, exists)) return false;
    if (!PrefsRecovery::ReadFile(file + "-wal", wal, walExists)) wal.clear();
    auto result = PrefsRecovery::ReadRows(main, wal);
    rows.clear();
    for (auto& row : result.rows) AddRow(rows, std::move(row));
    Log::Info(kCategory, "read ", rows.size(), " keys from ", result.pagesRead, " pages of ", file, " (",
              result.pagesSkipped, " pages unreadable, ", result.walFrames, " journal frames)");
    return true;
}

struct Connection {
    bool ok = false;
    bool rowsKnown = false;  // when not ok: `rows` holds what the file holds
    std::string error;
};

// Opens the file at s.path, recovering it when it is damaged. On success `rows` holds the file's
// rows; otherwise, where the file could still be read, what it holds.
Connection Connect(Store& s, Rows& rows, bool readWhenUnavailable = true) {
    Connection c;
    FinishInterruptedRebuild(s.path);
    OpenStatus status = TryOpen(s, s.path, rows, c.error);
    if (status == OpenStatus::Ok) {
        c.ok = true;
        return c;
    }
    if (status == OpenStatus::Damaged) {
        Log::Error(kCategory, "database ", s.path, " is damaged (", c.error, "); recovering its rows");
        if (!ReadDamaged(s.path, rows)) {
            c.error += "; and it cannot be read";
            return c;
        }
        c.rowsKnown = true;
        std::string error;
        Rows reopened;
        if (!Rebuild(s, rows, error)) {
            c.error += "; recovery failed: " + error;
            return c;
        }
        if (TryOpen(s, s.path, reopened, error) != OpenStatus::Ok) {
            c.error = "recovered file does not open: " + error;
            return c;
        }
        Log::Warning(kCategory, "recovered ", reopened.size(), " keys into a new ", s.path);
        rows = std::move(reopened);
        c.ok = true;
        return c;
    }
    // Nothing says the file is damaged: leave it alone and read it directly.
    if (!readWhenUnavailable) return c;
    std::string main, wal;
    bool exists = false, walExists = false;
    if (!PrefsRecovery::ReadFile(s.path, main, exists)) return c;
    if (!PrefsRecovery::ReadFile(s.path + "-wal", wal, walExists)) wal.clear();
    rows.clear();
    for (auto& row : PrefsRecovery::ReadRows(main, wal).rows) AddRow(rows, std::move(row));
    c.rowsKnown = true;
    return c;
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

int RunDelete(sqlite3_stmt* st, const std::string* key) {
    if (!st) return SQLITE_MISUSE;
    sqlite3_reset(st);
    if (key) sqlite3_bind_text64(st, 1, key->data(), key->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Writes every pending change; several go in one transaction.
int WritePending(Store& s, std::string& error) {
    const bool transaction = s.pending.size() > 1;
    int rc = SQLITE_OK;
    if (transaction && (rc = Exec(s.db, "BEGIN IMMEDIATE", error)) != SQLITE_OK) return rc;
    if (s.pending.deleteAll) rc = RunDelete(s.removeAll, nullptr);
    for (auto it = s.pending.keys.begin(); rc == SQLITE_OK && it != s.pending.keys.end(); ++it)
        rc = it->second ? WriteRow(s, it->first, *it->second) : RunDelete(s.remove, &it->first);
    if (transaction && rc == SQLITE_OK) rc = Exec(s.db, "COMMIT", error);
    if (rc != SQLITE_OK) {
        if (error.empty()) error = sqlite3_errmsg(s.db);
        if (transaction) {
            std::string ignored;
            Exec(s.db, "ROLLBACK", ignored);
        }
    }
    return rc;
}

void EnterUnsaved(Store& s, const std::string& why) {
    FinalizeAll(s);
    s.nextRetry = Clock::now() + kRetryInterval;
    if (s.mode == Mode::Unsaved) return;
    s.mode = Mode::Unsaved;
    Log::Error(kCategory, "cannot write ", s.path, " (", why,
               "); running without saving: changes are kept in memory until the file can be written again");
}

// The file went bad while running. The cache holds every key, so a fresh file gets all of them back.
void RebuildFromCache(Store& s) {
    Log::Error(kCategory, "database ", s.path, " is damaged; moving it aside and rewriting ", s.cache.size(),
               " keys");
    std::string error;
    Rows reopened;
    if (!Rebuild(s, s.cache, error) || TryOpen(s, s.path, reopened, error) != OpenStatus::Ok) {
        EnterUnsaved(s, error);
        return;
    }
    s.pending = {};
    s.mode = Mode::Saving;
}

void WriteOrFallBack(Store& s) {
    std::string error;
    int rc = WritePending(s, error);
    if (rc == SQLITE_OK) {
        s.pending = {};
        return;
    }
    if (IsCorruption(rc)) {
        RebuildFromCache(s);
        return;
    }
    EnterUnsaved(s, error);
}

// Tries the file again: its rows, then what changed while it could not be written.
void Reconnect(Store& s) {
    s.nextRetry = Clock::now() + kRetryInterval;
    Rows rows;
    Connection c = Connect(s, rows, false);
    if (!c.ok) {
        Log::Debug(kCategory, "still cannot open ", s.path, ": ", c.error);
        return;
    }
    s.pending.ApplyTo(rows);
    s.cache = std::move(rows);
    const std::size_t changes = s.pending.size();
    std::string error;
    int rc = WritePending(s, error);
    if (rc == SQLITE_OK) {
        s.pending = {};
        s.mode = Mode::Saving;
        Log::Info(kCategory, s.path, " can be written again; saved ", changes, " changes kept in memory");
    } else if (IsCorruption(rc)) {
        RebuildFromCache(s);
    } else {
        FinalizeAll(s);
        Log::Debug(kCategory, "still cannot write ", s.path, ": ", error);
    }
}

void Flush(Store& s, bool force) {
    if (s.pending.empty() || s.mode == Mode::Blind) return;
    if (s.mode == Mode::Unsaved || !s.db) {
        if (force || Clock::now() >= s.nextRetry) Reconnect(s);
        return;
    }
    WriteOrFallBack(s);
}

bool OpenLocked(Store& s, const std::string& requested) {
    FinalizeAll(s);
    s.explicitPath = !requested.empty();
    s.openedForDataPath = Application::persistentDataPath();
    s.path = s.explicitPath ? requested : s.openedForDataPath + "/prefs.db";
    s.cache.clear();
    s.pending = {};
    s.mode = Mode::Saving;
    s.open = true;

    std::error_code ec;
    auto parent = fs::path(s.path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    Rows rows;
    Connection c = Connect(s, rows);
    if (c.ok) {
        s.cache = std::move(rows);
        return true;
    }
    if (c.rowsKnown) {
        s.cache = std::move(rows);
        s.mode = Mode::Unsaved;
        s.nextRetry = Clock::now() + kRetryInterval;
        Log::Error(kCategory, "cannot open ", s.path, " (", c.error, "); running without saving: its ",
                   s.cache.size(),
                   " keys are loaded and changes are kept in memory until the file can be written");
    } else {
        // Values set now start from an unknown profile; written later they would replace the
        // player's real ones.
        s.mode = Mode::Blind;
        Log::Error(kCategory, "cannot read ", s.path, " (", c.error,
                   "); running without saving: this session's changes are kept in memory only");
    }
    return false;
}

// Lazily opens the store; a changed data folder (tests give every case its own) reopens it there.
void EnsureOpen(Store& s) {
    if (s.open && (s.explicitPath || s.openedForDataPath == Application::persistentDataPath())) return;
    if (s.open) Flush(s, true);
    OpenLocked(s, "");
}

void Change(const std::string& key, std::optional<Value> v) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    // The cache is updated even when the write fails, so the game goes on with what the player chose.
    if (v)
        s.cache[key] = *v;
    else
        s.cache.erase(key);
    if (tBatchDepth > 0) {
        tBatch.keys[key] = std::move(v);
        return;
    }
    s.pending.keys[key] = std::move(v);
    Flush(s, false);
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
    Change(key, Value(value));
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Change(key, Value(value));
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Change(key, Value(value));
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    return s.cache.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Change(key, std::nullopt);
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    EnsureOpen(s);
    s.cache.clear();
    if (tBatchDepth > 0) {
        tBatch.ClearAll();
        return;
    }
    s.pending.ClearAll();
    Flush(s, false);
}

void PlayerPrefs::Batch(const std::function<void()>& writes) {
    // Commits on the way out even when `writes` throws: the cache already holds its values.
    struct Commit {
        ~Commit() {
            if (--tBatchDepth > 0) return;
            Changes batch = std::move(tBatch);
            tBatch = {};
            if (batch.empty()) return;
            Store& s = S();
            std::lock_guard lock(s.mutex);
            EnsureOpen(s);
            s.pending.Merge(std::move(batch));
            Flush(s, false);
        }
    };
    ++tBatchDepth;
    Commit commit;
    if (writes) writes();
}

void PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.open) return;
    Flush(s, true);
    // Every set is committed already; folding the journal into the main file keeps the WAL short.
    if (!s.db || s.mode != Mode::Saving) return;
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::Warning(kCategory, "checkpoint failed: ", sqlite3_errstr(rc));
}

bool PlayerPrefs::Open(const std::string& dbPath) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (s.open) Flush(s, true);
    return OpenLocked(s, dbPath);
}

void PlayerPrefs::Close() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (s.open) Flush(s, true);
    if (!s.pending.empty())
        Log::Error(kCategory, "closing ", s.path, " with ", s.pending.size(),
                   " changes that could not be saved");
    FinalizeAll(s);
    s.cache.clear();
    s.pending = {};
    s.mode = Mode::Saving;
    s.open = false;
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
    return s.mode == Mode::Saving;
}

}  // namespace Engine
