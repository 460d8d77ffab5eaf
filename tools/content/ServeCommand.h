#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content serve DIR [options]`: serves a content folder over HTTP on a loopback address
// until interrupted (or until --max-seconds / --max-requests), for local play and tests.
class ServeCommand {
public:
    // `args` are the words after "serve". Returns the process exit code.
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
