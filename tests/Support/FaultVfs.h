#pragma once
#include <atomic>

namespace rhtest {

// An SQLite file layer over the platform's own that fails on demand the way a full disk or a
// failing disk does. Installed as the default, so the preference store runs on it unchanged.
class FaultVfs {
public:
    enum class Fault {
        None,
        DiskFull,    // writes fail with SQLITE_FULL; growing the shared-memory index fails
        WriteError,  // writes and syncs fail with SQLITE_IOERR
        ReadError,   // reads fail with SQLITE_IOERR: not even the file's rows can be had
    };

    // Registers the layer as SQLite's default file layer (once per process).
    static void Install();
    static void Set(Fault fault);
    static Fault Get();
    // Calls that failed because of the fault since the last Set.
    static int Failures();

    // Sets a fault for the lifetime of the object and clears it afterwards.
    class Scope {
    public:
        explicit Scope(Fault fault) { Set(fault); }
        ~Scope() { Set(Fault::None); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace rhtest
