#include "SqliteAccountStore.h"

#include <sqlite3.h>

#include <chrono>

namespace AccountTools {
namespace {
constexpr int kBusyTimeoutMs = 10000;

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// One open database with its prepared statements; used by one thread at a time.
class SqliteAccountStore::Connection {
public:
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string e = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw AccountStoreError("cannot open " + path + ": " + e);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // WAL: readers go on while one writer commits. FULL: a commit is on disk before the
        // server acknowledges it, so a crash or power cut loses nothing acknowledged.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        for (auto* s : {findLogin_, insertUser_, insertLogin_, findUser_, putSnapshot_, userExists_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw AccountStoreError(std::string("sqlite: ") + e);
        }
    }

    void CreateTables() {
        Exec(
            "CREATE TABLE IF NOT EXISTS users("
            " user_id TEXT PRIMARY KEY, user_name TEXT NOT NULL, created INTEGER NOT NULL)");
        Exec(
            "CREATE TABLE IF NOT EXISTS logins("
            " login_key TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(user_id))");
        Exec(
            "CREATE TABLE IF NOT EXISTS snapshots("
            " user_id TEXT PRIMARY KEY REFERENCES users(user_id), version INTEGER NOT NULL,"
            " per_data TEXT NOT NULL, updated INTEGER NOT NULL)");
    }

    // Inside the batch's write transaction: nothing else writes between the lookup and the insert.
    std::string SignIn(const std::string& key, const std::string& newId, const std::string& name) {
        std::string id;
        Stmt(findLogin_, "SELECT user_id FROM logins WHERE login_key = ?1");
        Bind(findLogin_, 1, key);
        if (Step(findLogin_) == SQLITE_ROW) id = Text(findLogin_, 0);
        sqlite3_reset(findLogin_);
        if (!id.empty()) return id;
        Stmt(insertUser_, "INSERT INTO users(user_id, user_name, created) VALUES(?1, ?2, ?3)");
        Bind(insertUser_, 1, newId);
        Bind(insertUser_, 2, name);
        sqlite3_bind_int64(insertUser_, 3, NowSeconds());
        Done(insertUser_);
        Stmt(insertLogin_, "INSERT INTO logins(login_key, user_id) VALUES(?1, ?2)");
        Bind(insertLogin_, 1, key);
        Bind(insertLogin_, 2, newId);
        Done(insertLogin_);
        return newId;
    }

    // Runs the writes of a batch in one transaction, each inside a savepoint of its own so that
    // one that fails leaves the others in. One commit, one sync to disk, for all of them.
    void RunBatch(const std::vector<WriteJob*>& batch) {
        Exec("BEGIN IMMEDIATE");
        for (WriteJob* job : batch) {
            try {
                Exec("SAVEPOINT job");
                job->run(*this);
                Exec("RELEASE job");
            } catch (...) {
                job->error = std::current_exception();
                sqlite3_exec(db_, "ROLLBACK TO job", nullptr, nullptr, nullptr);
                sqlite3_exec(db_, "RELEASE job", nullptr, nullptr, nullptr);
            }
        }
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string e = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw AccountStoreError("sqlite commit: " + e);
        }
    }

    std::optional<User> FindUser(const std::string& userId) {
        Stmt(findUser_,
             "SELECT u.user_id, u.user_name, s.version, s.per_data FROM users u"
             " LEFT JOIN snapshots s ON s.user_id = u.user_id WHERE u.user_id = ?1");
        Bind(findUser_, 1, userId);
        std::optional<User> out;
        int rc = Step(findUser_);
        if (rc == SQLITE_ROW) {
            User u;
            u.userId = Text(findUser_, 0);
            u.userName = Text(findUser_, 1);
            if (sqlite3_column_type(findUser_, 2) != SQLITE_NULL)
                u.snapshot = Snapshot{sqlite3_column_int(findUser_, 2), Text(findUser_, 3)};
            out = std::move(u);
        }
        sqlite3_reset(findUser_);
        return out;
    }

    PutResult PutSnapshot(const std::string& userId, int version, const std::string& perData) {
        Stmt(userExists_, "SELECT 1 FROM users WHERE user_id = ?1");
        Bind(userExists_, 1, userId);
        bool exists = Step(userExists_) == SQLITE_ROW;
        sqlite3_reset(userExists_);
        if (!exists) return PutResult::NoUser;
        // One statement: the version test and the write cannot be split by another update.
        Stmt(putSnapshot_,
             "INSERT INTO snapshots(user_id, version, per_data, updated) VALUES(?1, ?2, ?3, ?4)"
             " ON CONFLICT(user_id) DO UPDATE SET version = excluded.version, per_data = excluded.per_data,"
             " updated = excluded.updated WHERE excluded.version > snapshots.version");
        Bind(putSnapshot_, 1, userId);
        sqlite3_bind_int(putSnapshot_, 2, version);
        Bind(putSnapshot_, 3, perData);
        sqlite3_bind_int64(putSnapshot_, 4, NowSeconds());
        Done(putSnapshot_);
        // Stored once the batch commits: the caller hears of it only then.
        return sqlite3_changes(db_) == 1 ? PutResult::Stored : PutResult::Stale;
    }

private:
    void Stmt(sqlite3_stmt*& s, const char* sql) {
        if (s) return;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail("prepare");
    }
    void Bind(sqlite3_stmt* s, int i, const std::string& v) {
        if (sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            Fail("bind");
    }
    int Step(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(s);
            Fail("step");
        }
        return rc;
    }
    void Done(sqlite3_stmt* s) {
        Step(s);
        sqlite3_reset(s);
    }
    static std::string Text(sqlite3_stmt* s, int col) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, col))) : std::string();
    }
    [[noreturn]] void Fail(const char* what) {
        throw AccountStoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* findLogin_ = nullptr;
    sqlite3_stmt* insertUser_ = nullptr;
    sqlite3_stmt* insertLogin_ = nullptr;
    sqlite3_stmt* findUser_ = nullptr;
    sqlite3_stmt* putSnapshot_ = nullptr;
    sqlite3_stmt* userExists_ = nullptr;
};

SqliteAccountStore::SqliteAccountStore(std::string path, int connections) : path_(std::move(path)) {
    Connection first(path_);
    first.CreateTables();
    pool_ = std::make_unique<ConnectionPool<Connection>>(
        static_cast<size_t>(connections), [p = path_] { return std::make_unique<Connection>(p); });
}

SqliteAccountStore::~SqliteAccountStore() = default;

void SqliteAccountStore::Write(WriteJob& job) {
    std::unique_lock<std::mutex> lk(queueMutex_);
    queue_.push_back(&job);
    while (!job.done) {
        if (writing_) {
            queueDone_.wait(lk);
            continue;
        }
        // Leader: take everything queued so far, this job among it, and write it in one go.
        writing_ = true;
        std::vector<WriteJob*> batch;
        batch.swap(queue_);
        lk.unlock();
        std::exception_ptr failed;
        try {
            pool_->With([&](Connection& c) { c.RunBatch(batch); });
        } catch (...) {
            failed = std::current_exception();
        }
        lk.lock();
        for (WriteJob* j : batch) {
            if (failed) j->error = failed;
            j->done = true;
        }
        writing_ = false;
        queueDone_.notify_all();
    }
    if (job.error) std::rethrow_exception(job.error);
}

std::string SqliteAccountStore::SignIn(const std::string& loginKey, const std::string& newUserId,
                                       const std::string& userName) {
    std::string id;
    WriteJob job;
    job.run = [&](Connection& c) { id = c.SignIn(loginKey, newUserId, userName); };
    Write(job);
    return id;
}

std::optional<AccountStore::User> SqliteAccountStore::FindUser(const std::string& userId) {
    return pool_->With([&](Connection& c) { return c.FindUser(userId); });
}

AccountStore::PutResult SqliteAccountStore::PutSnapshot(const std::string& userId, int version,
                                                        const std::string& perData) {
    PutResult result = PutResult::Stale;
    WriteJob job;
    job.run = [&](Connection& c) { result = c.PutSnapshot(userId, version, perData); };
    Write(job);
    return result;
}

}  // namespace AccountTools
