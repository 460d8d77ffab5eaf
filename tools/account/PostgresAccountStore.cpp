#include "PostgresAccountStore.h"

#include <chrono>
#include <pqxx/pqxx>
#include <regex>

namespace AccountTools {
namespace {
// Held while the tables are made, so servers starting together do not race on them.
constexpr long long kSchemaLock = 0x52687941636374LL;

long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Prepare(pqxx::connection* c) {
    c->prepare("find_login", "SELECT user_id FROM logins WHERE login_key = $1");
    c->prepare("insert_user", "INSERT INTO users(user_id, user_name, created) VALUES($1, $2, $3)");
    c->prepare("insert_login",
               "INSERT INTO logins(login_key, user_id) VALUES($1, $2) ON CONFLICT (login_key) DO NOTHING");
    c->prepare("find_user",
               "SELECT u.user_id, u.user_name, s.version, s.per_data FROM users u"
               " LEFT JOIN snapshots s ON s.user_id = u.user_id WHERE u.user_id = $1");
    c->prepare("user_exists", "SELECT 1 FROM users WHERE user_id = $1");
    // One statement: the version test and the write cannot be split by another update.
    c->prepare(
        "put_snapshot",
        "INSERT INTO snapshots(user_id, version, per_data, updated) VALUES($1, $2, $3, $4)"
        " ON CONFLICT (user_id) DO UPDATE SET version = EXCLUDED.version, per_data = EXCLUDED.per_data,"
        " updated = EXCLUDED.updated WHERE snapshots.version < EXCLUDED.version");
}
}  // namespace

struct PostgresAccountStore::Connection {
    explicit Connection(const std::string& conninfo) : c(conninfo) { Prepare(&c); }
    pqxx::connection c;
};

std::string PostgresAccountStore::WithoutPassword(const std::string& conninfo) {
    // URI form: scheme://user:password@host...; keyword form: password=... (quoted or not).
    std::string s = std::regex_replace(conninfo, std::regex(R"(^([a-z]+://[^:/@?]*):[^@/?]*@)"), "$1:***@");
    s = std::regex_replace(s, std::regex(R"(password\s*=\s*('([^'\\]|\\.)*'|\S+))"), "password=***");
    return std::regex_replace(s, std::regex(R"(([?&]password=)[^&]*)"), "$1***");
}

std::string PostgresAccountStore::Describe() const {
    return "postgresql " + WithoutPassword(conninfo_);
}

template <class F>
auto PostgresAccountStore::Run(F&& f) {
    try {
        return pool_->With(std::forward<F>(f));
    } catch (const AccountStoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw AccountStoreError(std::string("postgresql: ") + e.what());
    }
}

PostgresAccountStore::PostgresAccountStore(std::string conninfo, int connections)
    : conninfo_(std::move(conninfo)) {
    try {
        pqxx::connection c(conninfo_);
        pqxx::work w(c);
        w.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
        w.exec(
            "CREATE TABLE IF NOT EXISTS users("
            " user_id TEXT PRIMARY KEY, user_name TEXT NOT NULL, created BIGINT NOT NULL)");
        w.exec(
            "CREATE TABLE IF NOT EXISTS logins("
            " login_key TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(user_id))");
        w.exec(
            "CREATE TABLE IF NOT EXISTS snapshots("
            " user_id TEXT PRIMARY KEY REFERENCES users(user_id), version INTEGER NOT NULL,"
            " per_data TEXT NOT NULL, updated BIGINT NOT NULL)");
        w.commit();
    } catch (const std::exception& e) {
        throw AccountStoreError("cannot open " + Describe() + ": " + e.what());
    }
    pool_ = std::make_unique<ConnectionPool<Connection>>(
        static_cast<size_t>(connections), [ci = conninfo_] { return std::make_unique<Connection>(ci); });
}

PostgresAccountStore::~PostgresAccountStore() = default;

std::string PostgresAccountStore::SignIn(const std::string& loginKey, const std::string& newUserId,
                                         const std::string& userName) {
    return Run([&](Connection& conn) {
        {
            pqxx::work w(conn.c);
            auto found = w.exec_prepared("find_login", loginKey);
            if (!found.empty()) return found[0][0].as<std::string>();
            w.exec_prepared("insert_user", newUserId, userName, NowSeconds());
            // Of two first sign-ins with one key, the second waits here for the first and then
            // inserts nothing: it drops its own new user and reads the first one's.
            auto added = w.exec_prepared("insert_login", loginKey, newUserId);
            if (added.affected_rows() == 1) {
                w.commit();
                return newUserId;
            }
        }
        pqxx::work w(conn.c);
        auto found = w.exec_prepared("find_login", loginKey);
        if (found.empty()) throw AccountStoreError("postgresql: a login vanished while signing in");
        return found[0][0].as<std::string>();
    });
}

std::optional<AccountStore::User> PostgresAccountStore::FindUser(const std::string& userId) {
    return Run([&](Connection& conn) -> std::optional<User> {
        pqxx::read_transaction w(conn.c);
        auto r = w.exec_prepared("find_user", userId);
        if (r.empty()) return std::nullopt;
        User u;
        u.userId = r[0][0].as<std::string>();
        u.userName = r[0][1].as<std::string>();
        if (!r[0][2].is_null()) u.snapshot = Snapshot{r[0][2].as<int>(), r[0][3].as<std::string>()};
        return u;
    });
}

AccountStore::PutResult PostgresAccountStore::PutSnapshot(const std::string& userId, int version,
                                                          const std::string& perData) {
    return Run([&](Connection& conn) {
        pqxx::work w(conn.c);
        if (w.exec_prepared("user_exists", userId).empty()) return PutResult::NoUser;
        auto r = w.exec_prepared("put_snapshot", userId, version, perData, NowSeconds());
        // Committed (synchronous_commit on) before the server answers.
        w.commit();
        return r.affected_rows() == 1 ? PutResult::Stored : PutResult::Stale;
    });
}

}  // namespace AccountTools
