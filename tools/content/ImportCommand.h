#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content import`: see Usage().
class ImportCommand {
public:
    // `args` are the words after "import". Returns the process exit code.
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
