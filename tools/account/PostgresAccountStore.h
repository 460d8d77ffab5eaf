#pragma once
#include <memory>
#include <string>

#include "AccountStore.h"
#include "ConnectionPool.h"

namespace AccountTools {

// The storage for a deployment that outgrows one machine: several stateless account servers in
// front of one PostgreSQL database. Each server keeps a small pool of connections.
class PostgresAccountStore : public AccountStore {
public:
    // Connects and creates the tables when missing. Throws AccountStoreError.
    PostgresAccountStore(std::string conninfo, int connections);
    ~PostgresAccountStore() override;

    std::string SignIn(const std::string& loginKey, const std::string& newUserId,
                       const std::string& userName) override;
    std::optional<User> FindUser(const std::string& userId) override;
    PutResult PutSnapshot(const std::string& userId, int version, const std::string& perData) override;
    std::string Describe() const override;

    // The address without its password, for logs.
    static std::string WithoutPassword(const std::string& conninfo);

private:
    struct Connection;
    template <class F>
    auto Run(F&& f);

    std::string conninfo_;
    std::unique_ptr<ConnectionPool<Connection>> pool_;
};

}  // namespace AccountTools
