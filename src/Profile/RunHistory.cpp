/*
 * Keeps finished runs in an SQLite database and reads them back as full runs, short summaries or
 * song lists. Shared opens the file under the data folder, and OpenLocked checks it, creates the
 * table if needed and either hands over a usable connection or leaves db_ null. Add and Find carry
 * the landings and steering through the Pack and Unpack pairs, which turn them into versioned byte
 * strings for the two BLOB columns. mutex_ guards the connection during opening, closing and
 * queries. With no open database, writes return 0 and reads return nothing, so callers need no
 * special case.
 */
#include "Profile/RunHistory.h"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "RunHistory";
constexpr const char* kFileName = "history.db";
constexpr int kBusyTimeoutMs = 2000;

// Run by each successful open, so both statements use IF NOT EXISTS and leave a filled table
// alone. The index on (song, played_at) serves the per-song list, which filters by song and sorts
// by time. A new column here must also go into the check in OpenLocked, the INSERT in Add and the
// SELECT in Find.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " song TEXT NOT NULL, mode TEXT NOT NULL, played_at INTEGER NOT NULL,"
    " score INTEGER NOT NULL, stars INTEGER NOT NULL, cleared INTEGER NOT NULL,"
    " perfect INTEGER NOT NULL, cool INTEGER NOT NULL,"
    " seed INTEGER NOT NULL, scene INTEGER NOT NULL, skin INTEGER NOT NULL, audio_offset INTEGER NOT NULL,"
    " start_lane INTEGER NOT NULL, start_decoys INTEGER NOT NULL,"
    " landings BLOB NOT NULL, steering BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS runs_by_song ON runs (song, played_at);";

// A fault of the moment (the file is fine, the machine is not): never a reason to move it aside.
bool IsPassing(int rc) {
    // OpenLocked turns on extended result codes, which keep the basic code in the low byte and
    // detail above it. SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR, so the mask
    // lets one case cover the whole family.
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
            return true;
        default:
            return false;
    }
}

// Builds a packed row by appending values one after another, with no padding or field names. The
// reader must therefore ask for the same types in the same order.
class Writer {
public:
    template <class T>
    void Put(T v) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        // The stored order is little-endian, so a big-endian machine reverses the bytes: a
        // uint32_t 3 is kept as 03 00 00 00 on either kind.
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        out.append(b, sizeof(T));
    }
    std::string out;
};

// Walks a packed row from front to back, checking the length before each read. It holds a
// reference to the string, not a copy, so the string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    template <class T>
    bool Get(T& v) {
        // A value that would run past the end fails as a whole: neither v nor the position
        // changes, so a cut-off row is noticed at its first incomplete field.
        if (pos_ + sizeof(T) > s_.size()) return false;
        char b[sizeof(T)];
        std::memcpy(b, s_.data() + pos_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // Lets the Unpack methods refuse a row with bytes left over after the last record.
    bool AtEnd() const { return pos_ == s_.size(); }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

// First byte of both packed forms. Unpacking refuses any other number, so a change of layout needs
// a new value here and a branch for rows already stored with 1, or Find will report those as
// damaged.
constexpr uint8_t kPackVersion = 1;

// Runs SQL whose result rows are of no interest and passes the result code on, so OpenLocked can
// chain its steps. The message is allocated by SQLite and has to go back through sqlite3_free.
int Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (message) {
        Engine::Log::Warning(kLog, sql, ": ", message);
        sqlite3_free(message);
    }
    return rc;
}

// Moves a damaged file and its journal out of the way as "<file>.damaged.N".
void MoveAside(const std::string& path) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged." + std::to_string(n);
        // Takes the first free number, so earlier damaged copies are not overwritten: with
        // .damaged.1 and .damaged.2 present, this one becomes .damaged.3.
        if (fs::exists(aside, ec)) continue;
        fs::rename(path, aside, ec);
        if (ec) {
            Engine::Log::Error(kLog, "cannot move the damaged history aside: ", ec.message());
            fs::remove(path, ec);
        }
        // The journal files have to leave with their database. A "-wal" file left behind would sit
        // beside the new database under the name SQLite expects for its own journal.
        for (const char* side : {"-wal", "-shm"}) {
            std::error_code sideEc;
            if (fs::exists(path + side, sideEc)) fs::rename(path + side, aside + side, sideEc);
        }
        Engine::Log::Warning(kLog, "the run history was damaged; kept as ", aside, ", a new one starts");
        return;
    }
}

// Reads by position, so the order here must match kSummaryColumns, which Recent and Best place in
// their SELECT. The statement must be standing on a row.
RunHistory::Summary ReadSummary(sqlite3_stmt* st) {
    RunHistory::Summary s;
    s.id = sqlite3_column_int64(st, 0);
    s.song = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    s.mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    s.playedAt = sqlite3_column_int64(st, 3);
    s.score = sqlite3_column_int(st, 4);
    s.stars = sqlite3_column_int(st, 5);
    s.cleared = sqlite3_column_int(st, 6) != 0;
    s.perfect = sqlite3_column_int(st, 7);
    s.cool = sqlite3_column_int(st, 8);
    return s;
}

constexpr const char* kSummaryColumns = "id, song, mode, played_at, score, stars, cleared, perfect, cool";

// Copies the bytes out, because SQLite's pointer is good only until the statement moves on or is
// finalized. A NULL or zero-length value gives an empty string, which both Unpack methods refuse
// for lack of a version byte.
std::string Blob(sqlite3_stmt* st, int column) {
    const void* p = sqlite3_column_blob(st, column);
    const int n = sqlite3_column_bytes(st, column);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

RunHistory& RunHistory::Shared() {
    static RunHistory shared;
    const std::string want = Engine::Application::persistentDataPath() + "/" + kFileName;
    std::lock_guard lock(shared.mutex_);
    // Checked on each call, so a changed data folder switches databases at the next use, and an
    // open that failed is tried again. OpenLocked is called rather than Open because the mutex is
    // already held and std::mutex cannot be locked twice by one thread.
    if (!shared.db_ || shared.path_ != want) shared.OpenLocked(want);
    return shared;
}

RunHistory::~RunHistory() {
    Close();
}

bool RunHistory::IsOpen() const {
    return db_ != nullptr;
}

bool RunHistory::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    return OpenLocked(path);
}

void RunHistory::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

// The caller holds mutex_. Clearing db_ makes a second close do nothing and turns later queries
// into empty answers.
void RunHistory::CloseLocked() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool RunHistory::OpenLocked(const std::string& path) {
    CloseLocked();
    path_ = path;
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        // SQLITE_OPEN_NOMUTEX leaves out SQLite's own lock on the connection, so threads rely on
        // mutex_ to take turns. A new method that uses db_ must lock it too.
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::string why;
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_stmt* st = nullptr;
            rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
            if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                // Any other verdict becomes SQLITE_CORRUPT, which IsPassing does not list, so the
                // file is moved aside. The verdict is copied into why before the finalize, since
                // its text belongs to the statement.
                rc = verdict && std::strcmp(verdict, "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
                if (rc != SQLITE_OK) why = std::string("integrity check: ") + (verdict ? verdict : "");
            }
            sqlite3_finalize(st);
        }
        // From here each step runs only if the one before succeeded, so rc keeps the first
        // failure. WAL with synchronous=FULL syncs the journal at each commit, so a stored run
        // outlasts a power cut.
        if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK) rc = Exec(db, kSchema);
        if (rc == SQLITE_OK) {
            // A table of that name from something else (other columns) is no history either.
            sqlite3_stmt* st = nullptr;
            // Preparing is enough to make SQLite resolve the column names; the statement is never
            // stepped. A missing column fails with SQLITE_ERROR, which is not a passing fault, so
            // such a file is moved aside like a damaged one.
            rc = sqlite3_prepare_v2(db,
                                    "SELECT id, song, mode, played_at, score, stars, cleared, perfect, cool, "
                                    "seed, scene, skin, audio_offset, start_lane, start_decoys, landings, "
                                    "steering FROM runs LIMIT 0",
                                    -1, &st, nullptr);
            sqlite3_finalize(st);
        }
        if (rc == SQLITE_OK) {
            db_ = db;
            return true;
        }
        // The text must be fetched before the handle is closed below. SQLite can return a handle
        // even when opening failed, which is why the close depends on db and not on rc.
        if (why.empty()) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) {
            // The damaged file stays exactly as it is until it is moved aside.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(db);
        }
        // With a passing fault the file stays in place and db_ stays null. Moving it here would
        // hide a good history because of a full disk or a lock.
        if (IsPassing(rc)) {
            Engine::Log::Error(kLog, "cannot open the run history ", path, ": ", why, "; runs are not kept");
            return false;
        }
        Engine::Log::Warning(kLog, "run history ", path, ": ", why);
        MoveAside(path);
    }
    return false;
}

int64_t RunHistory::Add(const Run& run) {
    std::lock_guard lock(mutex_);
    if (!db_) return 0;
    int perfect = 0, cool = 0;
    // The two counts are stored beside the packed landings so that lists need not unpack them.
    // Judgement 0 counts as perfect and any other value as cool: 0, 0, 1 gives perfect 2 and cool
    // 1.
    for (const Landing& l : run.landings) (l.judgement == 0 ? perfect : cool)++;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(
        db_,
        "INSERT INTO runs (song, mode, played_at, score, stars, cleared, perfect, cool, seed,"
        " scene, skin, audio_offset, start_lane, start_decoys, landings, steering)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)",
        -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const std::string landings = PackLandings(run.landings), steering = PackSteering(run.steering);
        sqlite3_bind_text(st, 1, run.song.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, run.mode.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, run.playedAt);
        sqlite3_bind_int(st, 4, run.score);
        sqlite3_bind_int(st, 5, run.stars);
        sqlite3_bind_int(st, 6, run.cleared ? 1 : 0);
        sqlite3_bind_int(st, 7, perfect);
        sqlite3_bind_int(st, 8, cool);
        // Bound as 64 bits because the seed is unsigned: 4000000000 does not fit a signed 32-bit
        // value. Find reads it back the same way and narrows it to uint32_t.
        sqlite3_bind_int64(st, 9, run.seed);
        sqlite3_bind_int(st, 10, run.sceneIndex);
        sqlite3_bind_int(st, 11, run.ballSkin);
        sqlite3_bind_int(st, 12, run.audioOffsetMs);
        sqlite3_bind_int(st, 13, run.startLane);
        sqlite3_bind_int(st, 14, run.startDecoys);
        sqlite3_bind_blob(st, 15, landings.data(), static_cast<int>(landings.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 16, steering.data(), static_cast<int>(steering.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // A finished INSERT answers SQLITE_DONE, not SQLITE_OK. A failed prepare leaves another code
    // in rc, so this one test covers both failures.
    if (rc != SQLITE_DONE) {
        Engine::Log::Error(kLog, "a run of ", run.song, " could not be kept: ", sqlite3_errmsg(db_));
        return 0;
    }
    // Read while mutex_ is still held, so another thread's Add on this connection cannot replace
    // the value. The id column is the table's rowid, so the number can be passed straight to Find.
    return sqlite3_last_insert_rowid(db_);
}

std::optional<RunHistory::Run> RunHistory::Find(int64_t id) {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    std::optional<Run> found;
    if (sqlite3_prepare_v2(
            db_,
            "SELECT id, song, mode, played_at, score, stars, cleared, seed, scene, skin, audio_offset,"
            " start_lane, start_decoys, landings, steering FROM runs WHERE id = ?1",
            -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW) {
            Run r;
            r.id = sqlite3_column_int64(st, 0);
            r.song = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            r.mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            r.playedAt = sqlite3_column_int64(st, 3);
            r.score = sqlite3_column_int(st, 4);
            r.stars = sqlite3_column_int(st, 5);
            r.cleared = sqlite3_column_int(st, 6) != 0;
            r.seed = static_cast<uint32_t>(sqlite3_column_int64(st, 7));
            r.sceneIndex = sqlite3_column_int(st, 8);
            r.ballSkin = sqlite3_column_int(st, 9);
            r.audioOffsetMs = sqlite3_column_int(st, 10);
            r.startLane = sqlite3_column_int(st, 11);
            r.startDecoys = sqlite3_column_int(st, 12);
            // Both byte strings must unpack completely, or the run is reported as not found. That
            // keeps a half-read run from being replayed with part of its steering missing.
            if (UnpackLandings(Blob(st, 13), r.landings) && UnpackSteering(Blob(st, 14), r.steering))
                found = std::move(r);
            else
                Engine::Log::Warning(kLog, "run ", id, " is damaged; it is not shown");
        }
    }
    sqlite3_finalize(st);
    return found;
}

std::vector<RunHistory::Summary> RunHistory::Recent(const std::string& song, int limit) {
    std::lock_guard lock(mutex_);
    std::vector<Summary> out;
    // SQLite reads a negative LIMIT as no limit, so -1 would return the whole table without this
    // test.
    if (!db_ || limit <= 0) return out;
    // The limit is ?1 and the song ?2, so the limit keeps its number whether or not the WHERE part
    // is there. The song is bound rather than joined into the text, so quotes in a name do no
    // harm. Runs with equal times are ordered by the higher id, the later insert.
    const std::string sql = std::string("SELECT ") + kSummaryColumns + " FROM runs" +
                            (song.empty() ? "" : " WHERE song = ?2") +
                            " ORDER BY played_at DESC, id DESC LIMIT ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, limit);
        if (!song.empty()) sqlite3_bind_text(st, 2, song.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadSummary(st));
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<std::string> RunHistory::Songs() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (!db_) return out;
    sqlite3_stmt* st = nullptr;
    // One row per song, ordered by its latest run: with A played at 100 and 300 and B at 200, the
    // result is A, B.
    if (sqlite3_prepare_v2(db_,
                           "SELECT song FROM runs GROUP BY song ORDER BY MAX(played_at) DESC, MAX(id) DESC",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

std::optional<RunHistory::Summary> RunHistory::Best(const std::string& song) {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    // Looks at the score alone, so a failed run can be the best one. The lower id wins a tie,
    // which is the run stored first.
    const std::string sql = std::string("SELECT ") + kSummaryColumns +
                            " FROM runs WHERE song = ?1 ORDER BY score DESC, id ASC LIMIT 1";
    sqlite3_stmt* st = nullptr;
    std::optional<Summary> best;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, song.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) best = ReadSummary(st);
    }
    sqlite3_finalize(st);
    return best;
}

// Writes a 5-byte head (version, count) and 25 bytes per landing (4 + 1 + 4 + 8 + 8), so three
// landings take 80 bytes. Fields go in one by one to keep struct padding out of the database.
std::string RunHistory::PackLandings(const std::vector<Landing>& landings) {
    Writer w;
    w.Put<uint8_t>(kPackVersion);
    w.Put<uint32_t>(static_cast<uint32_t>(landings.size()));
    for (const Landing& l : landings) {
        w.Put<int32_t>(l.tile);
        w.Put<uint8_t>(static_cast<uint8_t>(l.judgement));
        w.Put<float>(l.lateral);
        w.Put<double>(l.noteTimeMs);
        w.Put<double>(l.errorMs);
    }
    return w.out;
}

bool RunHistory::UnpackLandings(const std::string& bytes, std::vector<Landing>& out) {
    Reader r(bytes);
    uint8_t version = 0;
    uint32_t n = 0;
    if (!r.Get(version) || version != kPackVersion || !r.Get(n)) return false;
    // Runs before the reserve, so a damaged count such as 4000000000 in a short row is refused
    // instead of asking for that much memory. When a later read fails, out holds the records read
    // so far, so callers should use it only after true.
    if (n > bytes.size()) return false;  // a count no row of this size can hold
    out.clear();
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        Landing l;
        int32_t tile = 0;
        uint8_t judgement = 0;
        if (!r.Get(tile) || !r.Get(judgement) || !r.Get(l.lateral) || !r.Get(l.noteTimeMs) ||
            !r.Get(l.errorMs))
            return false;
        l.tile = tile;
        l.judgement = judgement;
        out.push_back(l);
    }
    return r.AtEnd();
}

// Same head as the landings, then 17 bytes per piece (1 + 4 + 8 + 4): two pieces take 39 bytes.
// The order of the vector is kept.
std::string RunHistory::PackSteering(const std::vector<Steer>& steering) {
    Writer w;
    w.Put<uint8_t>(kPackVersion);
    w.Put<uint32_t>(static_cast<uint32_t>(steering.size()));
    for (const Steer& s : steering) {
        w.Put<uint8_t>(static_cast<uint8_t>(s.kind));
        w.Put<uint32_t>(s.frame);
        w.Put<double>(s.time);
        w.Put<float>(s.value);
    }
    return w.out;
}

bool RunHistory::UnpackSteering(const std::string& bytes, std::vector<Steer>& out) {
    Reader r(bytes);
    uint8_t version = 0;
    uint32_t n = 0;
    if (!r.Get(version) || version != kPackVersion || !r.Get(n)) return false;
    if (n > bytes.size()) return false;
    out.clear();
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        Steer s;
        uint8_t kind = 0;
        // The kind is checked before it is cast, so no value outside the enum gets into a Steer.
        // ResumeTouch is the upper bound; a kind added after it must move this limit, or rows that
        // use it are refused.
        if (!r.Get(kind) || kind > static_cast<uint8_t>(Steer::Kind::ResumeTouch) || !r.Get(s.frame) ||
            !r.Get(s.time) || !r.Get(s.value))
            return false;
        s.kind = static_cast<Steer::Kind>(kind);
        out.push_back(s);
    }
    return r.AtEnd();
}
