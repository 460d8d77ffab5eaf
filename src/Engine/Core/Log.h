#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Free-text diagnostics with a category. Lines go to stderr (from the configured level up)
// and to a log file when one is opened; sinks let tests watch for specific lines.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view category, std::string_view message)>;

    template <class... A>
    static void Debug(std::string_view cat, const A&... a) {
        Write(LogLevel::Debug, cat, Join(a...));
    }
    template <class... A>
    static void Info(std::string_view cat, const A&... a) {
        Write(LogLevel::Info, cat, Join(a...));
    }
    template <class... A>
    static void Warning(std::string_view cat, const A&... a) {
        Write(LogLevel::Warning, cat, Join(a...));
    }
    template <class... A>
    static void Error(std::string_view cat, const A&... a) {
        Write(LogLevel::Error, cat, Join(a...));
    }

    static void Write(LogLevel level, std::string_view category, std::string_view message);

    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();
    // Reads RHYTHMORA_LOG (debug|info|warning|error|off) if set.
    static void ConfigureFromEnvironment(LogLevel fallback);
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

private:
    template <class... A>
    static std::string Join(const A&... a) {
        if constexpr (sizeof...(A) == 1 && (std::is_convertible_v<A, std::string_view> && ...)) {
            return std::string(std::string_view(a...));
        } else {
            std::ostringstream s;
            (s << ... << a);
            return s.str();
        }
    }
};

}  // namespace Engine
