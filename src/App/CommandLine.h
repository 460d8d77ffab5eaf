#pragma once
#include <optional>
#include <string>
#include <vector>

// What the game was asked to do on its command line.
struct CommandLine {
    bool headless = false;
    long long frames = -1;  // -1: until quit
    std::string dataDir;
    std::string screenshotPath;
    double screenshotAfter = 0.0;
    double fixedDelta = 1.0 / 60.0;
    std::string demo;  // a named demo scene instead of the game (see Demos())
    bool help = false;
    std::string error;

    // Parses argv; unknown options and bad values set `error`.
    static CommandLine Parse(const std::vector<std::string>& args);
    static const char* Usage();
    // The names --demo accepts.
    static const std::vector<std::string>& Demos();
};
