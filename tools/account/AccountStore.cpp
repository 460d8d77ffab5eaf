#include "AccountStore.h"

#include "PostgresAccountStore.h"
#include "SqliteAccountStore.h"

namespace AccountTools {

std::unique_ptr<AccountStore> OpenAccountStore(const std::string& db, int connections) {
    bool postgres = db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0 ||
                    (db.find('=') != std::string::npos && db.find("dbname") != std::string::npos);
    if (postgres) return std::make_unique<PostgresAccountStore>(db, connections);
    return std::make_unique<SqliteAccountStore>(db, connections);
}

}  // namespace AccountTools
