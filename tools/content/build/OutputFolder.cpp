/*
 * Writes build results under one root and later removes what is stale. Write records each accepted
 * relative path in written_, and both prune methods treat that set as the files to keep, so they
 * must run after the build's last Write. Failures come back as false with a message in error.
 */
#include "build/OutputFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace ContentTools {
namespace fs = std::filesystem;

bool OutputFolder::Write(const std::string& relative, std::string_view bytes, std::string& error) {
    // The test for ".." is on plain text, so a name such as "a..b" is refused as well.
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) {
        error = "refusing to write outside the output folder: " + relative;
        return false;
    }
    const fs::path path = fs::path(root_) / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        error = path.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Recorded before the comparison and the writing, so an unchanged file, or an old one whose
    // replacement failed, survives pruning.
    written_.insert(relative);
    // Comparing sizes first spares reading files that must differ.
    if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
        std::ifstream in(path, std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == bytes) return true;
    }
    // The temporary file sits beside its target, so the rename stays within one folder.
    const fs::path tmp = path.string() + ".temp";
    {
        // The inner block closes the stream before the rename, and the flush brings out late write
        // errors before the check.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = tmp.string() + ": cannot be written";
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool OutputFolder::PruneAllOthers(std::string& error) {
    std::error_code ec;
    if (!fs::exists(root_, ec)) return true;
    // Paths are collected first and removed afterwards, so the walk never runs over a folder that
    // is changing.
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The generic form uses "/" on each platform. Names given to Write must be spelt the same
        // way, or their files count as stale.
        const std::string rel = fs::relative(it->path(), root_, ec).generic_string();
        if (!written_.count(rel)) stale.push_back(it->path());
    }
    for (const auto& p : stale) {
        // remove also returns false for a file already gone; only a set ec is a failure.
        if (!fs::remove(p, ec) && ec) {
            error = p.string() + ": " + ec.message();
            return false;
        }
    }
    // Empty folders left behind, deepest first.
    std::vector<fs::path> dirs;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) dirs.push_back(it->path());
    // The walk lists a folder before its contents, so going backwards empties "a/b" before "a" is
    // tested.
    for (auto d = dirs.rbegin(); d != dirs.rend(); ++d)
        if (fs::is_empty(*d, ec)) fs::remove(*d, ec);
    return true;
}

// Applies the same path rules as Write to the earlier list, skipping entries that break them.
// Folders left empty stay.
bool OutputFolder::PruneListed(const std::set<std::string>& earlier, std::string& error) {
    std::error_code ec;
    for (const auto& rel : earlier) {
        if (written_.count(rel) || rel.find("..") != std::string::npos || rel.empty() || rel.front() == '/')
            continue;
        const fs::path p = fs::path(root_) / rel;
        if (fs::exists(p, ec) && !fs::remove(p, ec) && ec) {
            error = p.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace ContentTools
