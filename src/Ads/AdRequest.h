#pragma once
#include <map>
#include <string>
#include <vector>

// What a load asks the SDK for: targeting keywords and network extras.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};
