#pragma once
#include <set>
#include <string>
#include <string_view>

namespace ContentTools {

// A folder the content build writes into. Files are written whole under a temporary name and
// renamed into place; a file whose bytes would not change is left untouched (its time too).
class OutputFolder {
public:
    explicit OutputFolder(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }

    // `relative` uses "/" and must stay inside the folder.
    bool Write(const std::string& relative, std::string_view bytes, std::string& error);
    const std::set<std::string>& written() const { return written_; }

    // Removes every file under the folder that this build did not write (for a folder the build
    // owns entirely), and the folders left empty.
    bool PruneAllOthers(std::string& error);
    // Removes the files of an earlier build's list that this build did not write (for a folder
    // shared with other files).
    bool PruneListed(const std::set<std::string>& earlier, std::string& error);

private:
    std::string root_;
    std::set<std::string> written_;
};

}  // namespace ContentTools
