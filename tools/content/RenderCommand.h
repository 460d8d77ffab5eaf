#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content render`: see Usage().
class RenderCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
