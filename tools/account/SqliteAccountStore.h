#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "AccountStore.h"
#include "ConnectionPool.h"

struct sqlite3;

namespace AccountTools {

// The embedded storage: one SQLite file in WAL mode, so readers never wait for the writer, with
// every committed update synced to disk before it is acknowledged.
class SqliteAccountStore : public AccountStore {
public:
    // Opens (creating when missing) the file and its tables. Throws AccountStoreError.
    SqliteAccountStore(std::string path, int connections);
    ~SqliteAccountStore() override;

    std::string SignIn(const std::string& loginKey, const std::string& newUserId,
                       const std::string& userName) override;
    std::optional<User> FindUser(const std::string& userId) override;
    PutResult PutSnapshot(const std::string& userId, int version, const std::string& perData) override;
    std::string Describe() const override { return "sqlite " + path_; }

    class Connection;

private:
    std::string path_;
    std::unique_ptr<ConnectionPool<Connection>> pool_;
    // SQLite takes one writer at a time and makes the others sleep and retry; waiting here
    // instead hands the lock on at once, in order.
    std::mutex writer_;
};

}  // namespace AccountTools
