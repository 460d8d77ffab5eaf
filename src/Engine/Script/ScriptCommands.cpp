/*
 * Keeps one table of commands and one of conditions for the whole program, and answers lookups,
 * line checks and usage lists from them. Registration has to come before the lines that use a name
 * are checked, because nothing is remembered about unknown names.
 */
#include "Engine/Script/ScriptCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace Engine {

namespace {
struct Table {
    std::map<std::string, ScriptCommands::Command> commands;
    std::map<std::string, ScriptCommands::Condition> conditions;
};
// Built at the first call, so a module can register during static initialisation, whatever the
// order of the source files.
Table& T() {
    static Table t;
    return t;
}
}  // namespace

void ScriptCommands::Register(const std::string& name, Command command) {
    T().commands[name] = std::move(command);
}

void ScriptCommands::RegisterCondition(const std::string& word, Condition condition) {
    T().conditions[word] = std::move(condition);
}

void ScriptCommands::Unregister(const std::string& name) {
    T().commands.erase(name);
}

// The pointer stays valid while other names are added, as map entries do not move; Unregister ends
// it, and registering the name again changes the command it points to.
const ScriptCommands::Command* ScriptCommands::Find(const std::string& name) {
    auto it = T().commands.find(name);
    return it == T().commands.end() ? nullptr : &it->second;
}

const ScriptCommands::Condition* ScriptCommands::FindCondition(const std::string& word) {
    auto it = T().conditions.find(word);
    return it == T().conditions.end() ? nullptr : &it->second;
}

std::string ScriptCommands::CheckLine(const InputScript::Line& line) {
    if (line.words.empty()) return "empty line";
    const Command* c = Find(line.words[0]);
    if (!c) return "unknown command '" + line.words[0] + "'";
    if (!c->check) return "";
    // The check gets the words after the command's name, so its first argument is at index 0.
    ScriptArgs args(line.words.begin() + 1, line.words.end());
    return c->check(args);
}

std::vector<std::string> ScriptCommands::Usages() {
    std::vector<std::string> out;
    for (auto& [name, c] : T().commands) {
        if (name == "until" || name == "expect") continue;  // listed per condition below
        out.push_back(c.usage.empty() ? name : c.usage);
    }
    for (auto& [word, c] : T().conditions) {
        const std::string what = c.usage.empty() ? word : c.usage;
        if (Find("until")) out.push_back("until " + what + " [S]");
        if (Find("expect")) out.push_back("expect " + what);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool ScriptCommands::ToSeconds(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    // The whole word has to be used up, and `out` may be set even when this is false.
    return end && *end == '\0' && std::isfinite(out) && out >= 0.0;
}

std::string ScriptCommands::CountIs(const ScriptArgs& args, size_t n, const std::string& usage) {
    if (args.size() == n) return "";
    return "takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + ": " + usage;
}

}  // namespace Engine
