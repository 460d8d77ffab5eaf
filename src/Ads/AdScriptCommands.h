#pragma once

// The ad layer's words for input scripts: `ad complete|early|fail|nofill` says how the next
// simulated ad show ends (AdScript).
class AdScriptCommands {
public:
    static void Register();
};
