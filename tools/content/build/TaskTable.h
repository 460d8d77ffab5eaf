#pragma once
#include <set>
#include <string>
#include <vector>

namespace ContentTools {

// The task table the game ships as "GameData/task": a JSON array of objects with "id", "sec"
// (the description, "{0}" standing for the target), "taskNum", "rewardNum", "isAchievement"
// ("1" for an achievement), "type" (1 .. 6) and "rewardType" (1 coins, 2 energy). The game reads
// every value through its text, so numbers and strings both do.
class TaskTable {
public:
    struct Task {
        int id = 0;
        std::string describe;
        int taskNum = 0;
        int rewardNum = 0;
        bool isAchievement = false;
        int type = 0;
        int rewardType = 0;
    };
    // False with `error` for anything the game could not read or would misbehave on: a missing
    // key, a value that is not a whole number, a repeated id, a type outside 1 .. 6, a reward
    // kind outside 1 .. 2, a target below 1.
    static bool Parse(const std::string& json, std::vector<Task>& out, std::string& error);
    static bool Check(const std::string& json, std::string& error) {
        std::vector<Task> t;
        return Parse(json, t, error);
    }
};

}  // namespace ContentTools
