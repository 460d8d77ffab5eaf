#pragma once

// The development tools' tables, filled at start-up from every module: the input script's
// commands (Engine::ScriptCommands) and the screens `--show` can open (ScreenPreviews).
//
// A module adds its own from one registration function of its own, called here: the engine's
// player actions and checks, the panel manager's `panel`/`nopanel`, the run's `autoplay`, the
// toast's preview. The ad layer replaces the placeholder `ad` command with its own (how the next
// simulated ad show ends) by registering "ad" after it.
class DevTools {
public:
    // Every table, once per process (again is harmless).
    static void Register();
};
