#pragma once
#include <string>
#include <vector>

namespace AccountTools {

// `rhythmora-account serve`: runs the account server until SIGINT or SIGTERM.
class ServeCommand {
public:
    static const char* Usage();
    static int Run(const std::vector<std::string>& args);
};

}  // namespace AccountTools
