#pragma once
#include <functional>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScriptCommands.h"

namespace Engine {

// Plays an input script: one command after another, each given the frames it needs, from the
// Update of an object that survives scene switches. Instant commands (expect, key presses being
// sent, settings) run back to back in one frame; a command that waits (wait, until, a tap, a
// drag, a screenshot) holds the script until it is done. Time is the game's unscaled clock,
// the virtual one in headless runs.
//
// The script ends at its last line or a `quit` (exit code 0), or at the first command that fails
// (an `until` that times out, an `expect` that does not hold, a button that is not there): then
// "script line N: ..." goes to stderr and the log, and the exit code is 3. Either way the App is
// asked to quit, unless onFinished says otherwise.
class ScriptRunner : public Component {
public:
    static constexpr int kFailureExitCode = 3;

    // Every line names a command and its arguments will do; else false, with
    // "script line N: ..." in `error`.
    static bool Check(const InputScript& script, std::string& error);
    // Checks the script, then runs it from the next Update on. Null, with the error, when a line
    // will not do.
    static ScriptRunner* Launch(InputScript script, std::string& error);
    // The script under way, or null.
    static ScriptRunner* Current() { return current_.get(); }

    void Awake() override;
    void Update() override;

    bool finished() const { return finished_; }
    // 0 while running and after a clean end; kFailureExitCode after a failure.
    int exitCode() const { return exitCode_; }
    // "script line N: ..." after a failure.
    const std::string& failure() const { return failure_; }
    // Number of the line under way (or last run).
    int lineNumber() const { return lineNumber_; }

    // Called once when the script is over, with its exit code. Default: App::RequestQuit.
    std::function<void(int exitCode)> onFinished;

private:
    void Finish(int code, const std::string& failure);
    bool StartNext();

    InputScript script_;
    size_t next_ = 0;
    ScriptStep step_;
    int lineNumber_ = 0;
    bool finished_ = false;
    int exitCode_ = 0;
    std::string failure_;
    static inline Ref<ScriptRunner> current_;
};

}  // namespace Engine
