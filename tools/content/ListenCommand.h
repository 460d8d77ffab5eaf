#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content listen`: see Usage().
class ListenCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
