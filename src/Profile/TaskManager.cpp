#include "Profile/TaskManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <string>

#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/App.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/PrefKeys.h"
#include "Records/ProfileDate.h"
#include "Records/RecordTexts.h"

using Engine::DateTime;
using Engine::PlayerPrefs;

namespace {

constexpr const char* kLog = "TaskManager";
constexpr const char* kTable = "GameData/task";

// Scores add up over years of play and targets grow with every claim: counters stop at the
// ends of int instead of wrapping round to negative progress.
int SaturatingAdd(int a, int b) {
    const int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<int64_t>(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
int SaturatingMul(int a, int b) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int>(
        std::clamp<int64_t>(p, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

TaskManager* TaskManager::Instance() {
    if (!Engine::App::IsMainThread()) {
        Engine::Log::Error(kLog, "Instance asked off the main thread; hand the work to the main thread");
        return nullptr;
    }
    return Engine::FindOrCreateManager(instance_, "TaskManager");
}

void TaskManager::Awake() {
    // One manager holds the counters: a second copy placed in a scene leaves the first in charge.
    if (instance_ && instance_.get() != this) {
        Engine::Log::Warning(kLog, "a task manager already runs; this copy stays idle");
        return;
    }
    instance_ = Engine::Ref<TaskManager>(this);
    Init();
}

void TaskManager::Init() {
    if (initialized_) return;
    initialized_ = true;
    Engine::DontDestroyOnLoad(gameObject());
    // Progress reported from other threads is counted by the dispatcher's frame step.
    BrindleTools::MainThreadDispatcher::Initialize();
    LoadData();
    UpdateDailyTask();
}

void TaskManager::LoadData() {
    auto asset = Engine::Resources::LoadText(kTable);
    if (!asset) {
        Engine::Log::Error(kLog, "task table not found: ", kTable);
        return;
    }
    std::set<int> ids;
    size_t index = 0;
    auto add = [&](const JsonElement& element) {
        ++index;
        TaskData task;
        try {
            task = TaskData::FromJson(element);
        } catch (const RecordError& e) {
            Engine::Log::Error(kLog, kTable, " task ", index, " skipped: ", e.what());
            return;
        }
        // Ids name the stored counters: a repeated id would share another task's progress.
        if (!ids.insert(task.id).second) {
            Engine::Log::Error(kLog, kTable, " task ", index, " skipped: id ", task.id, " is used twice");
            return;
        }
        task.completeCount = PlayerPrefs::GetInt(PrefKeys::TaskCompleteCount(task.id), 0);
        task.completeValue = PlayerPrefs::GetInt(PrefKeys::TaskCompleteValue(task.id), 0);
        auto owned = std::make_unique<TaskData>(std::move(task));
        if (owned->isAchievement) {
            owned->taskNum = SaturatingMul(owned->taskNum, SaturatingAdd(owned->completeCount, 1));
            AchiveTaskList.push_back(owned.get());
        } else {
            DailyTaskList.push_back(owned.get());
        }
        tasks_.push_back(std::move(owned));
    };
    try {
        JsonArrayReader::ForEach(asset->text, add);
    } catch (const std::exception& e) {
        Engine::Log::Error(kLog, "task table unreadable: ", e.what());
    }
    Engine::Log::Debug(kLog, "daily tasks: ", DailyTaskList.size());
    Engine::Log::Debug(kLog, "achievements: ", AchiveTaskList.size());
}

void TaskManager::UpdateDailyTask() {
    const DateTime now = DateTime::Now();
    // A profile that never reset reads as yesterday, so its first launch starts a new day.
    const std::string fallback = ProfileDate::Format(now.AddDays(-1));
    const DateTime last = ProfileDate::Parse(PlayerPrefs::GetString(PrefKeys::DailyTaskTime, fallback));
    if (!ProfileDate::IsNewDay(last, now)) return;
    PlayerPrefs::SetString(PrefKeys::DailyTaskTime, ProfileDate::Format(now));
    for (TaskData* task : DailyTaskList) {
        task->completeCount = 0;
        task->completeValue = 0;
        SaveData(*task);
    }
    Engine::Log::Debug(kLog, "daily tasks start a new day");
}

void TaskManager::AddCompValueByType(TaskData::TaskType type, int value) {
    if (!Engine::App::IsMainThread()) {
        // Counters, the store and the panels that redraw belong to the main thread. The call
        // travels there whole, so one report is counted exactly once.
        Engine::Log::Warning(kLog, "task progress reported off the main thread; counted on the next frame");
        BrindleTools::MainThreadDispatcher::QueueOnMainThread(
            [type, value] { AddCompValueByType(type, value); });
        return;
    }
    if (TaskManager* manager = Instance()) manager->AddOnMainThread(type, value);
}

void TaskManager::AddOnMainThread(TaskData::TaskType type, int value) {
    for (auto* list : {&AchiveTaskList, &DailyTaskList}) {
        for (TaskData* task : *list) {
            if (task->taskType != type) continue;
            task->completeValue = SaturatingAdd(task->completeValue, value);
            SaveCompeletValue(*task);
        }
    }
    MainSceneBus::PostNotification(MainSceneEvent::TaskRedRefresh, this);
}

TaskManager::ClaimResult TaskManager::Claim(TaskData& data, Engine::Component* sender) {
    if (!data.IsReached()) return ClaimResult::NotReached;
    // The row hides the button of a claimed daily task; a stray second claim must not pay twice.
    if (!data.isAchievement && data.completeCount > 0) return ClaimResult::AlreadyClaimed;

    ClaimResult result = ClaimResult::PaidNothing;
    switch (data.rewardType) {
        case TaskData::RewardType::COIN:
            PlayerLocalData::SetCoin(SaturatingAdd(PlayerLocalData::Coin(), data.rewardNum));
            result = ClaimResult::PaidCoins;
            break;
        case TaskData::RewardType::POWER:
            result = ClaimResult::PaidEnergy;
            break;
    }
    data.completeCount = SaturatingAdd(data.completeCount, 1);
    if (data.isAchievement) {
        // The table's target is worked back from the current one (target x claims), then the
        // next multiple asked. Progress stays: what went past the old target counts toward this.
        const int c = data.completeCount;
        const int base = c >= 2 ? data.taskNum / c : data.taskNum;
        data.taskNum = SaturatingMul(base, SaturatingAdd(c, 1));
    }
    SaveData(data);
    MainSceneBus::PostNotification(MainSceneEvent::RefreshCoinLife, sender);
    MainSceneBus::PostNotification(MainSceneEvent::TaskRedRefresh, sender);
    return result;
}

void TaskManager::SaveData(const TaskData& data) {
    SaveCompeletValue(data);
    SaveCompeletCount(data);
}

void TaskManager::SaveCompeletValue(const TaskData& data) {
    PlayerPrefs::SetInt(PrefKeys::TaskCompleteValue(data.id), data.completeValue);
}

void TaskManager::SaveCompeletCount(const TaskData& data) {
    PlayerPrefs::SetInt(PrefKeys::TaskCompleteCount(data.id), data.completeCount);
}

bool TaskManager::GetCanDailyTaskReward() const {
    return std::any_of(DailyTaskList.begin(), DailyTaskList.end(), [](const TaskData* t) {
        return t->completeValue >= t->taskNum && t->completeCount <= 0;
    });
}

bool TaskManager::GetCanAchiveTaskReward() const {
    return std::any_of(AchiveTaskList.begin(), AchiveTaskList.end(),
                       [](const TaskData* t) { return t->completeValue >= t->taskNum; });
}

bool TaskManager::GetCanReward() const {
    return GetCanDailyTaskReward() || GetCanAchiveTaskReward();
}

void TaskManager::SortDailyTaskList() {
    std::stable_sort(DailyTaskList.begin(), DailyTaskList.end(), [](const TaskData* a, const TaskData* b) {
        return a->completeCount < b->completeCount;
    });
}

const std::vector<TaskData*>* TaskManager::TaskListForTab(int tab) const {
    if (tab == kAchievementTab) return &AchiveTaskList;
    if (tab == kDailyTab) return &DailyTaskList;
    return nullptr;
}

TaskData* TaskManager::FindTask(int id) const {
    for (const auto& t : tasks_)
        if (t->id == id) return t.get();
    return nullptr;
}
