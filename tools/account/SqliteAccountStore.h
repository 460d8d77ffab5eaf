#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "ConnectionPool.h"

struct sqlite3;

namespace AccountTools {

// The embedded storage: one SQLite file in WAL mode, so readers never wait for the writer, with
// every update synced to disk before it is acknowledged. Writes that arrive while one is being
// committed wait and then go to disk together in the next commit: one sync for many players.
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
    struct WriteJob {
        std::function<void(Connection&)> run;
        std::exception_ptr error;
        bool done = false;
    };

private:
    // Queues the job and returns once it is committed (or throws what it threw).
    void Write(WriteJob& job);

    std::string path_;
    std::unique_ptr<ConnectionPool<Connection>> pool_;
    // SQLite takes one writer at a time and makes the others sleep and retry; writers queue
    // here instead, and whoever finds no commit running writes the whole queue.
    std::mutex queueMutex_;
    std::condition_variable queueDone_;
    std::vector<WriteJob*> queue_;
    bool writing_ = false;
};

}  // namespace AccountTools
