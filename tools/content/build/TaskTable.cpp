/*
 * Turns the JSON text of a task table into Task records, or stops at the first entry that breaks a
 * rule and says which one and why. Parse walks the array once: Int reads the whole-number keys
 * through Text, so 5 and "5" give the same value, and the ids and ranges are checked afterwards.
 * On failure the output keeps the tasks accepted before the bad one, so it is meant for use only
 * after a true result.
 */
#include "build/TaskTable.h"

#include <nlohmann/json.hpp>

namespace ContentTools {
namespace {

// The text of a value as the game reads it: a string as it is, a number as written.
bool Text(const nlohmann::json& v, std::string& out) {
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    if (v.is_number_integer()) {
        out = std::to_string(v.get<long long>());
        return true;
    }
    return false;
}

// Leaves out untouched on failure. std::stoll stops at the first character it cannot use, so used
// is compared with the length: "12x" gives 2 against 3 and is refused. The range test has to come
// before the cast to int, and the catch also takes stoll's own throws, as for text without digits.
bool Int(const nlohmann::json& o, const char* key, int& out, std::string& error) {
    std::string t;
    if (!o.contains(key) || !Text(o[key], t)) {
        error = std::string("\"") + key + "\" is missing or not a whole number";
        return false;
    }
    try {
        size_t used = 0;
        long long v = std::stoll(t, &used);
        if (used != t.size() || v < -2147483648LL || v > 2147483647LL) throw std::invalid_argument(t);
        out = static_cast<int>(v);
        return true;
    } catch (const std::exception&) {
        error = std::string("\"") + key + "\" is not a whole number: " + t;
        return false;
    }
}

}  // namespace

bool TaskTable::Parse(const std::string& text, std::vector<Task>& out, std::string& error) {
    out.clear();
    // With exceptions off, broken JSON comes back as a discarded value, which is not an array, so
    // syntax errors end in the message below too.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_array()) {
        error = "the task table is not a JSON array";
        return false;
    }
    std::set<int> ids;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& o = doc[i];
        const std::string where = "task " + std::to_string(i + 1) + ": ";
        if (!o.is_object()) {
            error = where + "not an object";
            return false;
        }
        Task t;
        std::string e, ach;
        if (!Int(o, "id", t.id, e) || !Int(o, "taskNum", t.taskNum, e) ||
            !Int(o, "rewardNum", t.rewardNum, e) || !Int(o, "type", t.type, e) ||
            !Int(o, "rewardType", t.rewardType, e)) {
            error = where + e;
            return false;
        }
        if (!o.contains("sec") || !o["sec"].is_string()) {
            error = where + "\"sec\" (the description) is missing";
            return false;
        }
        t.describe = o["sec"].get<std::string>();
        if (!o.contains("isAchievement") || !Text(o["isAchievement"], ach)) {
            error = where + "\"isAchievement\" is missing";
            return false;
        }
        // Only 1 or "1" marks an achievement; other whole numbers and strings, such as 0 or "yes",
        // count as false without an error.
        t.isAchievement = ach == "1";
        if (!ids.insert(t.id).second) {
            error = where + "id " + std::to_string(t.id) + " is used twice";
            return false;
        }
        if (t.type < 1 || t.type > 6) {
            error = where + "type must be 1 .. 6";
            return false;
        }
        if (t.rewardType < 1 || t.rewardType > 2) {
            error = where + "rewardType must be 1 (coins) or 2 (energy)";
            return false;
        }
        // A target of 0 would be reached before anything is played; achievements multiply it.
        if (t.taskNum < 1 || t.rewardNum < 1) {
            error = where + "taskNum and rewardNum must be at least 1";
            return false;
        }
        out.push_back(t);
    }
    return true;
}

}  // namespace ContentTools
