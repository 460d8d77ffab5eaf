#pragma once
#include <cstddef>
#include <optional>
#include <string>

// How the simulated ad networks' shows end when nobody is there to watch them: headless runs,
// tests and input scripts answer ads from here. Safe from any thread.
//
// - Complete, CloseEarly and FailToShow are queued, one per show: the next show of any simulated
//   network takes the first one. Complete plays the ad to its end (the reward is earned) and
//   closes it; CloseEarly closes it two seconds in, before the reward; FailToShow makes the show
//   fail (no overlay, the failed-to-show event).
// - NoFill is a state: from then on the networks fill nothing (an ad they hold is withdrawn, every
//   load comes back "No fill") until the next command.
// - With nothing queued, a headless run plays every ad to its end and closes it; a window waits
//   for the player.
//
// The in-house ad is no simulation: it plays our own video and is answered as a player would,
// through its buttons.
class AdScript {
public:
    enum class Outcome { Complete, CloseEarly, FailToShow, NoFill };

    // Every command ends a no-fill state; NoFill starts one.
    static void Next(Outcome outcome);
    // The words of the input script's `ad` command: "complete", "early", "fail", "nofill".
    static bool Parse(const std::string& word, Outcome& out);
    // Parses and applies one word; false (and the reason in `error`) for an unknown word.
    static bool Command(const std::string& word, std::string* error = nullptr);
    static const char* Name(Outcome outcome);

    // The outcome of a show starting now: the first queued one, or none.
    static std::optional<Outcome> TakeShowOutcome();
    static bool NoFill();
    // Shows still queued.
    static size_t pending();
    // Forgets everything queued and ends a no-fill state.
    static void Clear();
};
