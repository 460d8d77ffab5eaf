#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content decrypt FILE [-o OUT] [cipher options]`: decrypts one data file and writes
// the plain text to standard output, or to OUT (under a temporary name, then renamed).
class DecryptCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
