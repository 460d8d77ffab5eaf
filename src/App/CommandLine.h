#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/DateTime.h"

// What the game was asked to do on its command line.
struct CommandLine {
    bool headless = false;
    long long frames = -1;  // -1: until quit
    std::string dataDir;
    std::string screenshotPath;
    double screenshotAfter = 0.0;
    double fixedDelta = 1.0 / 60.0;
    std::string demo;  // a named demo scene instead of the game (see Demos())
    // Playing a level without the menus.
    bool autoplay = false;       // --autoplay: the run plays itself (needs --song)
    std::string song;            // --song NAME: the level autoplay plays
    int endlessLoops = -1;       // --endless-loops K: autoplay an endless run for K loops
    std::string reportPath;      // --report FILE: autoplay's JSON report
    double autoplayError = 0.0;  // --autoplay-error RATE: share of landings aimed off centre
    long long seed = 1;          // --seed N: autoplay errors and frame jitter
    bool jitter = false;         // --jitter: headless frame times between 8 and 33 ms
    std::string play;            // --play NAME: open the game scene and start that level
    long long replay = 0;        // --replay RUN_ID: play a stored run again from its recording
    std::string importFile;      // --import FILE: start as usual, then make a level of that song
    // Tools for looking at screens.
    std::string inputScript;                // --input-script FILE: a scripted player (Engine::ScriptRunner)
    std::string show;                       // --show NAME: open one screen with sample data (ScreenPreviews)
                                            // ("list": print the names that can be shown)
    std::optional<Engine::DateTime> now;    // --now "YYYY-MM-DD HH:MM": the game's clock starts there
    int windowWidth = 0, windowHeight = 0;  // --size WxH: the window's (headless: the screen's) size
                                            // (0: the default)
    bool help = false;
    std::string error;

    // Parses argv; unknown options and bad values set `error`.
    static CommandLine Parse(const std::vector<std::string>& args);
    static const char* Usage();
    // The names --demo accepts.
    static const std::vector<std::string>& Demos();
};
