#pragma once
#include <string>
#include <vector>

namespace Engine {

// A script of player actions and checks, one command a line:
//
//   # comments run to the end of the line; blank lines are skipped
//   until panel MAIN 5
//   tap "Play now"
//
// Words are separated by spaces or tabs; a word in double quotes may hold spaces, with \" for a
// quote and \\ for a backslash. What the commands mean is up to ScriptCommands.
class InputScript {
public:
    struct Line {
        int number = 0;                  // in the file, from 1
        std::vector<std::string> words;  // the command and its arguments, quotes taken off
    };

    // False, with "script line N: ..." in `error`, for a quote left open or one that runs into
    // the next word.
    static bool Parse(const std::string& text, InputScript& out, std::string& error);
    // Parse of a file's text; false with the reason when it cannot be read.
    static bool Load(const std::string& path, InputScript& out, std::string& error);

    // Quotes a word for a message the way a script would write it.
    static std::string Quote(const std::string& word);
    // The word as a script would write it: bare when it can be, else quoted.
    static std::string Word(const std::string& word);

    std::vector<Line> lines;
};

}  // namespace Engine
