#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace AccountTools {

// The storage the account server keeps: users, the login keys that lead to them, and each
// user's latest snapshot. Every method may be called from many request threads at once and
// throws AccountStoreError when the storage cannot answer.
class AccountStore {
public:
    struct Snapshot {
        int version = 0;
        std::string perData;  // the packed snapshot as the client sent it
    };
    struct User {
        std::string userId;
        std::string userName;
        std::optional<Snapshot> snapshot;
    };
    enum class PutResult { Stored, Stale, NoUser };

    virtual ~AccountStore() = default;

    // The user a login key belongs to. A key seen for the first time gets a new user, with
    // `newUserId` and `userName`; two sign-ins with the same new key at once get the same user.
    virtual std::string SignIn(const std::string& loginKey, const std::string& newUserId,
                               const std::string& userName) = 0;
    virtual std::optional<User> FindUser(const std::string& userId) = 0;
    // Stores the snapshot when its version is above the stored one (or none is stored), in one
    // atomic step: of two updates racing, the newer version wins. Stored means durable.
    virtual PutResult PutSnapshot(const std::string& userId, int version, const std::string& perData) = 0;
    // "sqlite FILE" or the database's address without a password, for logs.
    virtual std::string Describe() const = 0;
};

class AccountStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "postgresql://..." or "postgres://..." (or libpq "key=value" text with dbname=) opens
// PostgreSQL; anything else is an SQLite file. `connections` bounds the open connections.
std::unique_ptr<AccountStore> OpenAccountStore(const std::string& db, int connections);

}  // namespace AccountTools
