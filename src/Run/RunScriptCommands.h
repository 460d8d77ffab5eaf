#pragma once

// The run's words in input scripts: `autoplay on|off` (ScriptedAutoplay).
class RunScriptCommands {
public:
    static void Register();
};
