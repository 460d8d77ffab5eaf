/*
 * Runs a checked script as a small state machine driven by Update. Launch validates every line
 * before it creates the object; StartNext then turns one line at a time into step_, and Update
 * calls that step until it reports something other than Running. All endings go through Finish,
 * which records the result before it calls onFinished.
 */
#include "Engine/Script/ScriptRunner.h"

#include <cstdio>
#include <exception>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"

namespace Engine {

namespace {
constexpr const char* kLog = "Script";

std::string Where(int line) {
    return "script line " + std::to_string(line) + ": ";
}
}  // namespace

bool ScriptRunner::Check(const InputScript& script, std::string& error) {
    // Stops at the first bad line. Reads words[0] unconditionally, so a line must hold at least
    // one word.
    for (const auto& line : script.lines) {
        std::string why = ScriptCommands::CheckLine(line);
        if (why.empty()) continue;
        const bool known = ScriptCommands::Find(line.words[0]) != nullptr;
        error = Where(line.number) + (known ? line.words[0] + ": " : "") + why;
        return false;
    }
    return true;
}

ScriptRunner* ScriptRunner::Launch(InputScript script, std::string& error) {
    // Checked before anything is created, so a rejected script leaves no object behind and
    // current_ unchanged.
    if (!Check(script, error)) return nullptr;
    SceneObject* go = SceneObject::Create("ScriptRunner");
    DontDestroyOnLoad(go);
    auto* runner = go->AddComponent<ScriptRunner>();
    runner->script_ = std::move(script);
    current_ = Ref<ScriptRunner>(runner);
    return runner;
}

void ScriptRunner::Awake() {
    onFinished = [](int) {
        if (App::Exists()) App::Current().RequestQuit();
    };
}

bool ScriptRunner::StartNext() {
    if (next_ >= script_.lines.size()) return false;
    // next_ moves on before the command starts, while lineNumber_ keeps this line's number for the
    // failure message.
    const InputScript::Line& line = script_.lines[next_++];
    lineNumber_ = line.number;
    const ScriptCommands::Command* c = ScriptCommands::Find(line.words[0]);
    if (!c || !c->start) {
        // Replaced or removed since the check.
        step_ = [name = line.words[0]] { return ScriptStatus::Failed("unknown command '" + name + "'"); };
        return true;
    }
    Log::Debug(kLog, "line ", line.number, ": ", line.words[0]);
    // The command gets its arguments without its own name.
    ScriptArgs args(line.words.begin() + 1, line.words.end());
    ScriptStep inner = c->start(args);
    // Messages name the command they come from.
    step_ = [inner = std::move(inner), name = line.words[0]]() {
        // A command that returned an empty step has nothing left to do and counts as done.
        if (!inner) return ScriptStatus::Done();
        ScriptStatus s = inner();
        // rfind from position 0 is a prefix test: "no button" from tap becomes "tap: no button",
        // while "tap: no button" stays as it is.
        const bool named = s.message.rfind(name + " ", 0) == 0 || s.message.rfind(name + ":", 0) == 0;
        if (s.state == ScriptStatus::State::Failed && !named) s.message = name + ": " + s.message;
        return s;
    };
    return true;
}

void ScriptRunner::Update() {
    if (finished_) return;
    // Instant commands run back to back; one that needs more frames ends this frame's turn.
    while (true) {
        if (!step_ && !StartNext()) {
            Finish(0, "");
            return;
        }
        ScriptStatus s;
        try {
            s = step_();
        } catch (const std::exception& e) {
            // An exception from a step ends the script like any failed command, instead of
            // escaping into the frame loop.
            s = ScriptStatus::Failed(std::string("failed: ") + e.what());
        } catch (...) {
            s = ScriptStatus::Failed("failed");
        }
        switch (s.state) {
            case ScriptStatus::State::Running:
                // step_ stays set, so the next frame calls the same step again.
                return;
            case ScriptStatus::State::Done:
                // Clearing the step makes the loop fetch the next line within this frame.
                step_ = nullptr;
                break;
            case ScriptStatus::State::Quit:
                step_ = nullptr;
                Finish(0, "");
                return;
            case ScriptStatus::State::Failed:
                step_ = nullptr;
                Finish(kFailureExitCode, Where(lineNumber_) + s.message);
                return;
        }
    }
}

void ScriptRunner::Finish(int code, const std::string& failure) {
    // Set first, so later Updates return at once and onFinished is not called again.
    finished_ = true;
    exitCode_ = code;
    failure_ = failure;
    if (!failure.empty()) {
        // The one line on stderr is the script's own; the log file keeps a copy.
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::fflush(stderr);
        Log::Debug(kLog, "failed: ", failure);
    } else {
        Log::Info(kLog, "input script done at line ", lineNumber_);
    }
    if (onFinished) onFinished(code);
}

}  // namespace Engine
