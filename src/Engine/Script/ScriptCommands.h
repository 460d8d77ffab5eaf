#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Engine/Script/InputScript.h"

namespace Engine {

// How a script command stands after its step in a frame.
struct ScriptStatus {
    enum class State { Running, Done, Failed, Quit };
    State state = State::Done;
    std::string message;  // Failed: what went wrong (the runner adds the line number)

    static ScriptStatus Running() { return {State::Running, {}}; }
    static ScriptStatus Done() { return {State::Done, {}}; }
    static ScriptStatus Failed(std::string why) { return {State::Failed, std::move(why)}; }
    static ScriptStatus Quit() { return {State::Quit, {}}; }
};

using ScriptArgs = std::vector<std::string>;
// A command under way. The runner calls it in the frame the command starts and then once a frame
// (from its Update) until it stops answering Running. Input it injects reaches the game at the
// start of the next frame, through the platform and the event system, as a device's would.
using ScriptStep = std::function<ScriptStatus()>;

// The commands an input script may use, by name. The engine registers the player's actions and
// the generic checks (ScriptBuiltins); each module adds its own with Register or
// RegisterCondition from its start-up (the panel manager's panels, the run's autoplay, the ad
// layer's simulated outcomes). Registering a name again replaces it.
class ScriptCommands {
public:
    struct Command {
        std::string usage;  // how it is written, for messages: "tap \"T\""
        // "" when the arguments will do, else why not. Every line is checked before the script
        // starts, so a typo stops it at once instead of minutes into a run. Optional.
        std::function<std::string(const ScriptArgs&)> check;
        // Starts the command with the words after its name.
        std::function<ScriptStep(const ScriptArgs&)> start;
    };
    // A state of the game that `until WORD ARGS [S]` waits for (S seconds, 10 by default) and
    // `expect WORD ARGS` checks at once.
    struct Condition {
        std::string usage;  // "panel TYPE"
        size_t argumentCount = 1;
        std::function<std::string(const ScriptArgs&)> check;  // as Command::check; optional
        // Whether it holds now; when it does not, `seen` says what there is instead.
        std::function<bool(const ScriptArgs&, std::string& seen)> holds;
    };

    static void Register(const std::string& name, Command command);
    static void RegisterCondition(const std::string& word, Condition condition);
    static const Command* Find(const std::string& name);
    static const Condition* FindCondition(const std::string& word);
    static void Unregister(const std::string& name);

    // "" when the line names a command and its arguments will do; else why not.
    static std::string CheckLine(const InputScript::Line& line);
    // How every command is written ("until panel TYPE [S]" and "expect panel TYPE" for each
    // condition), sorted.
    static std::vector<std::string> Usages();

    // Small helpers for checks.
    static bool ToSeconds(const std::string& word, double& out);  // a number >= 0
    static std::string CountIs(const ScriptArgs& args, size_t n, const std::string& usage);
};

}  // namespace Engine
