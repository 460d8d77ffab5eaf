#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Promotion/AppData.h"

// Reads the promotion catalogue: every element "gift", at any depth, is one app, its fields the
// inner texts of its children "title", "info", "packagename", "icon_imagePath", "icon_gifPath"
// and "icon_bannerPath". This app's own entry is left out.
//
// The file comes from a server, so it is read as untrusted input. Reading stops at the first
// fault (a malformed file, an entry lacking a child) and keeps the apps read before it: an
// entry whose texts the fault cuts into is not one of them. Entries whose package id or picture paths
// could reach outside the cache folder or the server's folder are left out, and reading goes
// on. The XML reader expands no entities of the file's own (only the five predefined ones and
// character references), and neither nesting depth nor file size can exhaust the stack.
class AppCatalogueReader {
public:
    // Larger files are not read at all (the catalogue is a few kilobytes).
    static constexpr size_t kMaxFileBytes = size_t{1} << 20;
    // Apps past this many are left out: every one of them is an icon on the more-games grid.
    static constexpr size_t kMaxApps = 100;

    struct Result {
        std::vector<AppData> apps;         // in file order; only the texts and server paths are set
        std::string error;                 // why reading stopped early; empty when it did not
        std::vector<std::string> skipped;  // entries left out as unsafe, with the reason
    };
    static Result Read(std::string_view xml, const std::string& ownPackageId);

    // A relative path below the server's base address: letters, digits, ".", "_", "-" and "/",
    // no empty, "." or ".." segment, not starting with "/".
    static bool IsSafePicturePath(std::string_view path);
};
