#pragma once
#include <cstdint>
#include <string>

// The game scene: the run controller with its camera and interface, registered as "GameScene".
// Until the menus exist the scene can also be asked to start one level at once (desktop play,
// autoplay measurements).
class GameScene {
public:
    static constexpr const char* kName = "GameScene";

    // What to do once the scene is up.
    struct Launch {
        std::string song;            // level to start at once; empty: wait to be handed one
        bool autoplay = false;       // play it by itself
        int endlessLoops = -1;       // autoplay: endless run, stop after this many loops
        std::string reportPath;      // autoplay: where the JSON report goes
        float autoplayError = 0.0f;  // autoplay: share of landings aimed off centre
        uint32_t seed = 1;
        bool jitter = false;       // headless: frame times drawn between 8 and 33 ms
        bool desktopKeys = false;  // Space or a click starts, Escape pauses
        int64_t replayRun = 0;     // a stored run to play again (RunHistory id)
    };

    // Registers the scene; `launch` applies to every later load of it.
    static void Register(const Launch& launch);
    static const Launch& CurrentLaunch();
};
