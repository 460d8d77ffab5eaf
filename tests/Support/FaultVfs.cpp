/*
 * Wraps SQLite's default file layer so that chosen operations fail on request. Install copies the
 * base layer, replaces its open function and registers the copy as the default; each file opened
 * through it carries the base layer's own file behind it. The file methods look at the shared
 * fault on each call, then either return an error code or forward to that inner file. Install must
 * run before a connection opens, since one already open keeps its old layer.
 */
#include "Support/FaultVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace rhtest {
namespace {

// Atomic because SQLite may do its file work on other threads than the one setting the fault.
// Files already open are affected too.
std::atomic<FaultVfs::Fault> g_fault{FaultVfs::Fault::None};
std::atomic<int> g_failures{0};
sqlite3_vfs* g_base = nullptr;
// SQLite keeps pointers to both tables, so they need static lifetime.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

struct File {
    // Must stay the first member: SQLite passes sqlite3_file pointers, which F casts back to File.
    sqlite3_file base;
    sqlite3_file* real;
    int shmRegions;  // shared-memory regions this file has mapped already
};

File* F(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
sqlite3_file* R(sqlite3_file* f) {
    return F(f)->real;
}

// Counts only failures made here; errors from the base layer are passed on uncounted.
int Fail(int rc) {
    ++g_failures;
    return rc;
}

int Close(sqlite3_file* f) {
    int rc = R(f)->pMethods->xClose(R(f));
    f->pMethods = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    if (g_fault == FaultVfs::Fault::ReadError) return Fail(SQLITE_IOERR_READ);
    return R(f)->pMethods->xRead(R(f), buf, n, off);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // ReadError falls to the default case, so writes still get through while reads fail.
    switch (g_fault.load()) {
        case FaultVfs::Fault::DiskFull:
            return Fail(SQLITE_FULL);
        case FaultVfs::Fault::WriteError:
            return Fail(SQLITE_IOERR_WRITE);
        default:
            return R(f)->pMethods->xWrite(R(f), buf, n, off);
    }
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return R(f)->pMethods->xTruncate(R(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    // A full disk does not fail syncs, only WriteError does.
    if (g_fault == FaultVfs::Fault::WriteError) return Fail(SQLITE_IOERR_FSYNC);
    return R(f)->pMethods->xSync(R(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return R(f)->pMethods->xFileSize(R(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return R(f)->pMethods->xLock(R(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return R(f)->pMethods->xUnlock(R(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return R(f)->pMethods->xCheckReservedLock(R(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return R(f)->pMethods->xFileControl(R(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return R(f)->pMethods->xSectorSize(R(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return R(f)->pMethods->xDeviceCharacteristics(R(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    // A new region of the index is made by writing to the -shm file: on a full disk that fails.
    if (extend && region >= F(f)->shmRegions) {
        if (g_fault == FaultVfs::Fault::DiskFull) return Fail(SQLITE_IOERR_SHMSIZE);
        if (g_fault == FaultVfs::Fault::WriteError) return Fail(SQLITE_IOERR_SHMSIZE);
    }
    int rc = R(f)->pMethods->xShmMap(R(f), region, size, extend, out);
    // SQLITE_OK with a null pointer means the region does not exist and was not created, so it is
    // not counted. Mapping region 2 makes the count 3.
    if (rc == SQLITE_OK && *out && region >= F(f)->shmRegions) F(f)->shmRegions = region + 1;
    return rc;
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    R(f)->pMethods->xShmBarrier(R(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    F(f)->shmRegions = 0;
    return R(f)->pMethods->xShmUnmap(R(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    // Pages served from a memory mapping would bypass Read and hide the fault.
    if (g_fault == FaultVfs::Fault::ReadError) {
        *out = nullptr;  // no mapping: SQLite falls back to reading
        return SQLITE_OK;
    }
    return R(f)->pMethods->xFetch(R(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return R(f)->pMethods->xUnfetch(R(f), off, p);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = F(file);
    // The inner file lies directly after this struct, in the extra room that Install asks for
    // through szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->shmRegions = 0;
    // Zeroed so that pMethods reads as null if the base open fails without setting it.
    std::memset(f->real, 0, static_cast<size_t>(g_base->szOsFile));
    int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so this follows what
    // the base layer left there.
    file->pMethods = f->real->pMethods ? &g_methods : nullptr;
    return rc;
}

}  // namespace

void FaultVfs::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Must come before the registration below, and only once: a second run would find this
        // layer as the default, and Open would then call itself.
        g_base = sqlite3_vfs_find(nullptr);
        g_vfs = *g_base;
        g_vfs.zName = "rhythmora-fault";
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_base->szOsFile;
        g_vfs.xOpen = Open;
        g_vfs.pNext = nullptr;
        // The remaining entries (access, delete, randomness, time, ...) go straight to the base,
        // which needs no state of its own from this struct.
        g_vfs.pAppData = g_base->pAppData;
        // Version 3 of the table is what tells SQLite that the shared-memory and fetch entries are
        // present.
        g_methods = sqlite3_io_methods{3,
                                       Close,
                                       Read,
                                       Write,
                                       Truncate,
                                       Sync,
                                       FileSize,
                                       Lock,
                                       Unlock,
                                       CheckReservedLock,
                                       FileControl,
                                       SectorSize,
                                       DeviceCharacteristics,
                                       ShmMap,
                                       ShmLock,
                                       ShmBarrier,
                                       ShmUnmap,
                                       Fetch,
                                       Unfetch};
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

void FaultVfs::Set(Fault fault) {
    // Reset before the new fault is set, so that none of its failures are wiped from the count.
    g_failures = 0;
    g_fault = fault;
}

FaultVfs::Fault FaultVfs::Get() {
    return g_fault;
}

int FaultVfs::Failures() {
    return g_failures;
}

}  // namespace rhtest
