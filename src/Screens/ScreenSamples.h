#pragma once
#include <functional>

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"

class GameManager;

// What the menu screens' previews (`--show`) stand on: the main menu behind a dialog, or a run
// under way as a player would have it (the first song, played by the autopilot), paused by its
// pause button or waiting at its start with the skin view open.
class ScreenSamples : public Engine::Component {
public:
    static constexpr double kRunSecondsBeforePause = 3.0;

    // The main menu, open without animation.
    static void MenuBehind();
    // A run of the catalogue's first song set up on a new run controller (the game scene's own
    // object), waiting for its first drag. Null when the catalogue has no song.
    static GameManager* SetUpRun();
    // That run played for a few seconds, then paused by its pause button: the settings open
    // over it.
    static void RunPausedBySettings();
    // That run waiting at its start with the in-run skin view open, as the skin button opens it.
    static void RunSkinView();

private:
    static ScreenSamples* Host();
    Engine::Routine PlayThenPause();
};
