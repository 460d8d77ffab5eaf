#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Profile/TaskData.h"

// Daily tasks and achievements: the task table ("GameData/task") with the player's counters
// from the preference store. Created on first use and kept for the app's life; creation reads
// the table and starts a new day's daily tasks when the calendar day has changed since the
// last reset (only then: a game left running past midnight keeps yesterday's tasks until the
// next launch).
//
// Everything except AddCompValueByType belongs to the main thread.
class TaskManager : public Engine::Component {
public:
    // The task panel's tabs, as its buttons pass them.
    static constexpr int kAchievementTab = 0;
    static constexpr int kDailyTab = 1;

    // What a claim did.
    enum class ClaimResult {
        NotReached,      // below the target: nothing changed
        AlreadyClaimed,  // a daily task claimed today: nothing changed
        PaidCoins,       // rewardNum coins added to the balance
        PaidEnergy,      // energy announced; there is no energy stock to fill
        PaidNothing,     // claimed, but the reward kind is unknown
    };

    // The manager, created on first use on a scene object "TaskManager" that survives scene
    // switches (or the one placed in a scene). Main thread only: elsewhere it logs and returns
    // null.
    static TaskManager* Instance();

    // Adds `value` to every task that counts `type`, achievements first, then daily tasks, and
    // stores each new progress; then posts MainSceneEvent::TaskRedRefresh with the manager as
    // sender. Claimed tasks and tasks past their target keep counting. Safe from any thread:
    // a call from elsewhere (an ad network's callback) is handed to the main thread and counted
    // there once, on the next frame.
    static void AddCompValueByType(TaskData::TaskType type, int value);

    // Claims one task (the claim button of its row). Pays a reached task: coins go to the
    // balance; the claim count rises; an achievement's target moves to the next multiple of its
    // table target (progress is kept, so it may be reached again at once). Stores both counters
    // and posts MainSceneEvent::RefreshCoinLife and MainSceneEvent::TaskRedRefresh with `sender`
    // (the row). Sounds and toasts are the row's.
    ClaimResult Claim(TaskData& data, Engine::Component* sender = nullptr);

    // Both counters of one task, or one of them, to the preference store.
    void SaveData(const TaskData& data);
    void SaveCompeletValue(const TaskData& data);
    void SaveCompeletCount(const TaskData& data);

    // Red dots: a daily task reached and not yet claimed; an achievement reached.
    bool GetCanDailyTaskReward() const;
    bool GetCanAchiveTaskReward() const;
    // Either of the two: the main menu's task button.
    bool GetCanReward() const;

    // Unclaimed daily tasks first; tasks with equal claim counts keep their order.
    void SortDailyTaskList();

    // The list a tab shows, in display order (kAchievementTab: table order; kDailyTab: as last
    // sorted). Null for any other tab value.
    const std::vector<TaskData*>* TaskListForTab(int tab) const;
    // A task by its id; null when the table has none.
    TaskData* FindTask(int id) const;

    void Awake() override;

    // Daily tasks, in table order until sorted; achievements, in table order.
    std::vector<TaskData*> DailyTaskList;
    std::vector<TaskData*> AchiveTaskList;

private:
    // Once per manager: the table, the counters and the daily reset.
    void Init();
    void LoadData();
    void UpdateDailyTask();
    void AddOnMainThread(TaskData::TaskType type, int value);

    std::vector<std::unique_ptr<TaskData>> tasks_;  // every task, table order
    bool initialized_ = false;
    static inline Engine::Ref<TaskManager> instance_;
};
