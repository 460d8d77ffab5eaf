#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content synth`: see Usage().
class SynthCommand {
public:
    // `args` are the words after "synth". Returns the process exit code.
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
