#pragma once
#include <cstdint>
#include <string>

#include "Records/JsonArrayReader.h"

// One task of the task table with the player's progress on it. Daily tasks are claimed at most
// once a day; achievements are claimed again and again, each claim raising the target to the
// next multiple of the table's target.
class TaskData {
public:
    // What a task counts.
    enum class TaskType : int32_t {
        UNLOCKSONG = 1,  // nothing advances it: every song is playable from the start
        SCORE = 2,       // a finished run's score
        VIDEO = 3,       // a completed rewarded video the player asked for
        REVIVE = 4,      // a revive, by coins or by video
        STAR = 5,        // a song reaching 3 stars for the first time
        CROWN = 6,       // a song reaching three crowns for the first time
    };
    static constexpr int kFirstTaskType = 1;
    static constexpr int kLastTaskType = 6;

    // What a claim pays. Energy has no stock: a claim only announces it.
    enum class RewardType : int32_t {
        COIN = 1,
        POWER = 2,
    };

    int id = 0;
    std::string describe;  // "{0}" stands for the current target
    int taskNum = 0;       // current target; an achievement's is the table's target x (claims + 1)
    int rewardNum = 0;
    bool isAchievement = false;
    TaskType taskType = TaskType::SCORE;
    RewardType rewardType = RewardType::COIN;
    int completeCount = 0;  // claims so far (a daily task: 0 or 1)
    int completeValue = 0;  // progress; keeps counting past the target and after claims

    // One object of the task table, its targets as written (no progress applied). Every value is
    // read through its text, so 10 and "10" are the same. Throws RecordError for a missing key,
    // a whole-number field whose text is not a 32-bit integer, or a type outside 1 .. 6.
    static TaskData FromJson(const JsonElement& element);

    bool IsReached() const { return completeValue >= taskNum; }
    // A claim would pay now: reached, and for a daily task not yet claimed today.
    bool CanClaim() const { return IsReached() && (isAchievement || completeCount <= 0); }
    // The description with every "{0}" replaced by the current target.
    std::string Description() const;
};
