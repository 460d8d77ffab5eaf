/*
 * Sends log lines to stderr, to a log file if one is open, and to the registered sinks. All of
 * that state sits in one LogState, which the public functions here touch only under its mutex. The
 * console level filters stderr alone; the file and the sinks get lines of every level.
 */
#include "Engine/Core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Engine {
namespace {
struct LogState {
    std::mutex mutex;
    LogLevel console = LogLevel::Info;
    FILE* file = nullptr;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
};
LogState& State() {
    // Built on first use, so logging already works while other files' static objects are being
    // constructed.
    static LogState s;
    return s;
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        default:
            return "off";
    }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view category, std::string_view message) {
    // Download workers log too, so the sinks and streams are guarded.
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(State().mutex);
        auto& s = State();
        // With the console at Info (1), Warning (2) is printed and Debug (0) is not. Off needs its
        // own test, since a line written at level Off (4) would otherwise pass the comparison.
        if (level >= s.console && s.console != LogLevel::Off) {
            // A string_view need not end in a null character, so each length is passed explicitly,
            // as the int that %.*s expects.
            std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(category.size()),
                         category.data(), static_cast<int>(message.size()), message.data());
        }
        if (s.file) {
            std::fprintf(s.file, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(category.size()),
                         category.data(), static_cast<int>(message.size()), message.data());
            // Flushed after each line so that the lines before a crash are already out of the
            // process's buffer.
            std::fflush(s.file);
        }
        // The sinks are called from this copy after the lock is released. The mutex is not
        // recursive, so a sink that logs or removes itself would otherwise deadlock. A sink
        // removed in between may still receive this line.
        sinks = s.sinks;
    }
    for (auto& [id, sink] : sinks) sink(level, category, message);
}

void Log::SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().console = level;
}

LogLevel Log::ConsoleLevel() {
    std::lock_guard lock(State().mutex);
    return State().console;
}

void Log::ConfigureFromEnvironment(LogLevel fallback) {
    const char* v = std::getenv("RHYTHMORA_LOG");
    // Stays in force when the variable is unset or holds an unknown word; the match is
    // case-sensitive, so "Debug" is unknown.
    LogLevel l = fallback;
    if (v) {
        if (!std::strcmp(v, "debug"))
            l = LogLevel::Debug;
        else if (!std::strcmp(v, "info"))
            l = LogLevel::Info;
        else if (!std::strcmp(v, "warning"))
            l = LogLevel::Warning;
        else if (!std::strcmp(v, "error"))
            l = LogLevel::Error;
        else if (!std::strcmp(v, "off"))
            l = LogLevel::Off;
    }
    SetConsoleLevel(l);
}

bool Log::OpenFile(const std::string& path) {
    std::lock_guard lock(State().mutex);
    // The previous file is closed first, so if the new one cannot be opened, file logging stops.
    // Append mode keeps what an existing file holds.
    if (State().file) std::fclose(State().file);
    State().file = std::fopen(path.c_str(), "a");
    return State().file != nullptr;
}

void Log::CloseFile() {
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    // Ids count up and are not handed out again after removal, so a stale id does not hit a newer
    // sink.
    int id = State().nextId++;
    State().sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

}  // namespace Engine
