#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// One row of the preference table as it lies in the file: the key, the stored type tag and the
// value in its SQLite storage class (NULL, integer, real or text).
struct PrefsRow {
    using Stored = std::variant<std::monostate, std::int64_t, double, std::string>;
    std::string key;
    std::int64_t type = 0;
    Stored value;
};

// Reads the rows of a preference database straight from its bytes, without SQLite: the main file
// plus the committed frames of its write-ahead log. It never writes and takes no lock, so it works
// on a full disk, beside another process holding the database's locks, and on a damaged file, where
// it keeps every row it can still decode and skips the rest.
//
// Rows reached through the table's b-tree come first; rows on table pages the tree no longer
// reaches (its interior page lost, the file cut short) follow, for keys not seen yet. Pages on the
// free list are never read: they hold deleted rows.
class PrefsRecovery {
public:
    struct Result {
        std::vector<PrefsRow> rows;
        int pagesRead = 0;     // table leaf pages whose cells were decoded
        int pagesSkipped = 0;  // pages the tree points at that are missing or not table pages
        int walFrames = 0;     // committed log frames laid over the main file
    };

    // Tables other than the preference table are ignored; a file with no recognisable page gives no
    // rows.
    static Result ReadRows(std::string_view mainFile, std::string_view walFile);

    // Reads a whole file through SQLite's file layer (the same one the store uses). `exists` is
    // false for a missing file, which reads as empty; false is returned only for a read error.
    static bool ReadFile(const std::string& path, std::string& out, bool& exists);
};

}  // namespace Engine
