#pragma once
#include <string>
#include <string_view>

namespace ContentTools {

// Writes a whole file under a temporary name in the same folder, flushes it to disk and renames
// it over the final name, so a reader sees the old file or the new one, never half of one.
class AtomicFile {
public:
    // Returns false with `error` set; the temporary file is removed on failure.
    static bool Write(const std::string& path, std::string_view content, std::string& error);
};

}  // namespace ContentTools
