/*
 * Opens regular files beneath one folder held in root_. Open must succeed first: it takes the
 * folder's descriptor and settles the resolver. OpenFile then sends a path either to a single
 * openat2 call or to a walk that opens one component at a time, and both finish in RegularOnly.
 */
#include "server/RootFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ServerTools {
namespace {
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not block us

int Openat2(int dirfd, const char* path, int flags) {
#ifdef SYS_openat2
    // Zeroed because the kernel rejects a non-zero mode when the flags create no file.
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
#else
    (void)dirfd;
    (void)path;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// Only a regular file is served.
FileHandle RegularOnly(int fd) {
    FileHandle f(fd);
    if (!f.valid()) return f;
    struct stat st {};
    if (::fstat(f.fd(), &st) != 0) return FileHandle();
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return FileHandle();
    }
    return f;
}
}  // namespace

bool RootFolder::Openat2Available() {
    // The probe runs once per process, and any failure counts as not available.
    static const bool available = [] {
        int fd = Openat2(AT_FDCWD, ".", O_PATH | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    }();
    return available;
}

bool RootFolder::Open(const std::string& path, Resolver resolver, std::string* error) {
    root_ = FileHandle(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root_.valid()) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (resolver == Resolver::Auto)
        resolver = Openat2Available() ? Resolver::Openat2 : Resolver::PerComponent;
    // Only a caller who asked for openat2 by name is refused here; root_ is dropped so that
    // valid() agrees with the result.
    if (resolver == Resolver::Openat2 && !Openat2Available()) {
        if (error) *error = "openat2 is not available here";
        root_ = FileHandle();
        return false;
    }
    mode_ = resolver;
    return true;
}

FileHandle RootFolder::OpenFile(const std::string& relative) const {
    if (!root_.valid() || relative.empty() || relative[0] == '/') {
        errno = ENOENT;
        return FileHandle();
    }
    return mode_ == Resolver::Openat2 ? OpenWithOpenat2(relative) : OpenPerComponent(relative);
}

FileHandle RootFolder::OpenWithOpenat2(const std::string& relative) const {
    return RegularOnly(Openat2(root_.fd(), relative.c_str(), kFileFlags));
}

// Walks down by descriptor, so renaming a folder already opened does not redirect the walk. For
// "a/b/c.mp3", pos goes 0, 2, 4: "a" and "b" are opened as folders, and "c.mp3", with no slash
// after it, goes to RegularOnly. "a//b" and "a/" fail with ENOENT on their empty part.
FileHandle RootFolder::OpenPerComponent(const std::string& relative) const {
    FileHandle dir(::openat(root_.fd(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    size_t pos = 0;
    for (;;) {
        if (!dir.valid()) return FileHandle();
        size_t slash = relative.find('/', pos);
        std::string part = relative.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part.empty() || part == "." || part == "..") {
            errno = ENOENT;
            return FileHandle();
        }
        if (slash == std::string::npos)
            return RegularOnly(::openat(dir.fd(), part.c_str(), kFileFlags | O_NOFOLLOW));
        // A link here is not a folder: O_NOFOLLOW with O_DIRECTORY refuses it.
        dir = FileHandle(::openat(dir.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        pos = slash + 1;
    }
}

}  // namespace ServerTools
