/*
 * Encrypts a tree of JSON files into one flat folder, in two passes. Run checks the two folders,
 * and Collect lists the sources in a fixed order. The first pass reads, checks and encrypts each
 * source into memory; the second creates the target folder and writes the results through
 * AtomicFile. Keeping the passes apart means an error in any source ends the run before the first
 * write, at the price of holding all the encrypted texts at once.
 */
#include "EncryptCommand.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "AtomicFile.h"
#include "BrindleTools/AESUtils.h"
#include "BrindleTools/TextEncoding.h"
#include "CipherOptions.h"

namespace ContentTools {
namespace {

namespace fs = std::filesystem;

// One checked source waiting for the second pass: path is for the progress line, name is the file
// name in the target folder, and encrypted is the finished content.
struct Source {
    fs::path path;
    std::string name;
    std::string encrypted;
};

// The comparison is exact, so "songs.JSON" is passed over. The size test keeps the subtraction
// from wrapping round on names shorter than five characters.
bool EndsWithJson(const std::string& name) {
    return name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

// Files of a folder (by name) before its subfolders (by name), depth first. Symbolic links to
// folders are not followed, so a link cannot make the walk go round in circles. `skip` is a
// folder left out of the walk (the target, when it lies inside the source).
bool Collect(const fs::path& dir, const fs::path& skip, std::vector<fs::path>& out, std::string& error) {
    std::vector<fs::path> files, dirs;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    for (const auto& entry : it) {
        std::error_code e2;
        // is_directory follows links, so a linked folder would otherwise pass the next test and be
        // walked. A link to a regular file is still collected.
        if (entry.is_symlink(e2) && entry.is_directory(e2)) continue;
        if (entry.is_directory(e2)) {
            // equivalent compares the folders themselves, not their spelling, so "data/out" and
            // "./data/out" count as the same folder.
            if (!skip.empty() && fs::equivalent(entry.path(), skip, e2)) continue;
            dirs.push_back(entry.path());
        } else if (entry.is_regular_file(e2) && EndsWithJson(entry.path().filename().string())) {
            files.push_back(entry.path());
        }
    }
    // A directory iterator gives entries in no set order; sorting makes the run order, and so the
    // progress lines, the same each time.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    out.insert(out.end(), files.begin(), files.end());
    for (const auto& d : dirs)
        if (!Collect(d, skip, out, error)) return false;
    return true;
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "rhythmora-content encrypt: %s\n", message.c_str());
    return 1;
}

}  // namespace

const char* EncryptCommand::Usage() {
    static const std::string text =
        std::string(
            "usage: rhythmora-content encrypt SOURCE_DIR TARGET_DIR [options]\n"
            "  Encrypts every *.json under SOURCE_DIR (recursively) into TARGET_DIR,\n"
            "  each under its own file name.\n") +
        CipherOptions::Usage();
    return text.c_str();
}

int EncryptCommand::Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    CipherOptions cipher;
    std::string error;
    if (!cipher.Parse(args, error)) return Fail(error);
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-') return Fail("unknown option " + a);
    // The cipher options are gone by now, so exactly the source and target folders must be left.
    if (args.size() != 2) {
        std::fputs(Usage(), stderr);
        return 2;
    }
    const fs::path source = args[0], target = args[1];
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return Fail("source folder " + source.string() + " does not exist");
    if (fs::exists(target, ec) && !fs::is_directory(target, ec))
        return Fail("target " + target.string() + " is not a folder");
    // equivalent needs folders that exist, hence the exists test first. It also catches a target
    // that is a link to the source.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
        return Fail("the target folder is the source folder: the plain files would be replaced");

    std::vector<fs::path> paths;
    // With source "data" and target "data/enc", the walk must leave out "enc", or a second run
    // would pick up the encrypted files of the first. A target that does not exist yet needs no
    // skipping.
    fs::path skip = fs::exists(target, ec) ? target : fs::path();
    if (!Collect(source, skip, paths, error)) return Fail(error);

    // Everything lands flat in the target folder: two sources of one name would overwrite each other.
    std::map<std::string, fs::path> byName;
    std::vector<Source> sources;
    for (const auto& p : paths) {
        std::string name = p.filename().string();
        // emplace leaves an earlier entry in place, so on a clash the iterator still holds the
        // first path and the message can name both files: "a/list.json" and "b/list.json" cannot
        // share one target.
        auto [it, fresh] = byName.emplace(name, p);
        if (!fresh)
            return Fail("two sources named " + name + ": " + it->second.string() + " and " + p.string());
        std::string text;
        if (!ReadFile(p, text)) return Fail("cannot read " + p.string());
        // A leading UTF-8 byte order mark is dropped, so it does not become part of the encrypted
        // text.
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        if (!BrindleTools::TextEncoding::IsValidUtf8(text)) return Fail(p.string() + " is not UTF-8 text");
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (auto e = parser.parse(text).get(root))
            return Fail(p.string() + " is not JSON: " + simdjson::error_message(e));
        // Other JSON roots draw a warning only; the file is still encrypted.
        if (!root.is_array()) std::fprintf(stderr, "warning: %s is not a JSON array\n", p.string().c_str());
        sources.push_back({p, name, BrindleTools::AESUtils::AESEncrypt(text, cipher.keyText, cipher.ivText)});
    }

    // An existing folder is no error here, so ec reports real failures.
    fs::create_directories(target, ec);
    if (ec) return Fail("cannot create " + target.string() + ": " + ec.message());
    std::printf("encrypting %zu files from %s into %s\n", sources.size(), source.string().c_str(),
                target.string().c_str());
    for (const auto& s : sources) {
        // A failed write ends the run; files renamed into place before it stay replaced.
        if (!AtomicFile::Write((target / s.name).string(), s.encrypted, error)) return Fail(error);
        std::printf("  %s\n", s.path.string().c_str());
    }
    return 0;
}

}  // namespace ContentTools
