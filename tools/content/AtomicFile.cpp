/*
 * Replaces a file in one step: the bytes go to a temporary sibling, are flushed to disk, and a
 * rename puts them under the final name.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace ContentTools {

bool AtomicFile::Write(const std::string& path, std::string_view content, std::string& error) {
    namespace fs = std::filesystem;
    fs::path target(path);
    // The process id keeps two processes writing one target apart: process 812 writes "list.json"
    // through ".list.json.tmp-812". Staying in the target's folder keeps the rename within one
    // file system.
    fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // A signal that arrives before a byte is written is no failure; the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Kept now, because close and unlink may change errno before the message is built.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        error = "cannot write " + temp.string() + ": " + std::strerror(savedErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot rename " + temp.string() + " to " + target.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace ContentTools
