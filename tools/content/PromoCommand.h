#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content promo`: see Usage().
class PromoCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
