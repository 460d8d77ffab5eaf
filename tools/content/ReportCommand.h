#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content report`: see Usage().
class ReportCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
