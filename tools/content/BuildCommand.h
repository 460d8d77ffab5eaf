#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content build`: see Usage().
class BuildCommand {
public:
    // `args` are the words after "build". Returns the process exit code.
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
