#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// The key and IV options shared by the cipher subcommands:
//   --key TEXT        key text (default: the configured key)
//   --key-file PATH   key text read from a file (keeps it out of the process list)
//   --iv-text TEXT    IV text (default: the one built from the configured IV constant)
// Both texts are turned into bytes by the same padding rules as the game's.
struct CipherOptions {
    std::string keyText;
    std::string ivText;

    static const char* Usage();
    // Takes the cipher options out of `args`, leaving the rest. On a bad option returns false
    // with `error` set.
    bool Parse(std::vector<std::string>& args, std::string& error);
};

}  // namespace ContentTools
