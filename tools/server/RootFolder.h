#pragma once
#include <string>

#include "server/FileHandle.h"

namespace ServerTools {

// A served folder. Files are opened beneath it without following any symbolic link, in one step
// the kernel checks (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), or, where that call is
// missing, one component at a time with O_NOFOLLOW. A folder swapped for a link between a check
// and the open can therefore never lead outside: there is no separate check.
class RootFolder {
public:
    enum class Resolver { Auto, Openat2, PerComponent };

    // Opens the folder itself (links in its own path are followed: that is the operator's choice).
    bool Open(const std::string& path, Resolver resolver = Resolver::Auto, std::string* error = nullptr);
    bool valid() const { return root_.valid(); }
    // The regular file at `relative` ("a/b/c.mp3": no leading "/", no empty, "." or ".." parts);
    // invalid on failure, with errno telling why.
    FileHandle OpenFile(const std::string& relative) const;
    Resolver resolver() const { return mode_; }

    static bool Openat2Available();

private:
    FileHandle OpenWithOpenat2(const std::string& relative) const;
    FileHandle OpenPerComponent(const std::string& relative) const;

    FileHandle root_;
    Resolver mode_ = Resolver::PerComponent;
};

}  // namespace ServerTools
