/*
 * Checks how tasks are loaded from a JSON table, advanced by reported progress, claimed for
 * rewards, reset by the day and kept across launches. A test writes a table into the data folder,
 * sets a fake clock and drives the single TaskManager, then reads the outcome from the task
 * objects, the stored preferences and the events on the main scene bus. Relaunch() ends the
 * manager and makes another over the same store, which is how persistence and the daily reset are
 * exercised. Task objects belong to one manager, so they are looked up again after a relaunch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Records/EventManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/PrefKeys.h"
#include "Records/ProfileDate.h"
#include "Support/TestSupport.h"

using Engine::DateTime;
using Engine::PlayerPrefs;
using Type = TaskData::TaskType;
using Claim = TaskManager::ClaimResult;

namespace {

// An empty component that serves as a distinguishable sender or listener owner on the bus.
class Probe : public Engine::Component {};

// Daily tasks 1 .. 3 and achievements 101 .. 104, values written both as numbers and as text.
constexpr const char* kTable = R"([
  {"id": 1, "sec": "Score {0} points today", "taskNum": 3000, "rewardNum": 50, "isAchievement": "0", "type": 2, "rewardType": 1},
  {"id": "2", "sec": "Watch {0} videos", "taskNum": "2", "rewardNum": "40", "isAchievement": 0, "type": "3", "rewardType": "1"},
  {"id": 3, "sec": "Revive {0} time", "taskNum": 1, "rewardNum": 2, "isAchievement": "0", "type": 4, "rewardType": 2},
  {"id": 101, "sec": "Score {0} in total, {0}!", "taskNum": 10, "rewardNum": 100, "isAchievement": "1", "type": 2, "rewardType": 1},
  {"id": 102, "sec": "Watch {0} videos in total", "taskNum": 10, "rewardNum": 5, "isAchievement": 1, "type": 3, "rewardType": 2},
  {"id": 103, "sec": "Revive {0} times", "taskNum": 4, "rewardNum": 7, "isAchievement": "1", "type": 4, "rewardType": 3},
  {"id": 104, "sec": "Unlock {0} songs", "taskNum": 5, "rewardNum": 100, "isAchievement": "1", "type": 1, "rewardType": 1}
])";

class TaskManagerTest : public rhtest::EngineTest {
protected:
    // Clock, listeners and table are all in place before any test calls Tm(), because the manager
    // reads the table and decides on the daily reset when it is created.
    void SetUp() override {
        EngineTest::SetUp();
        now_ = DateTime::Local(2024, 3, 15, 12, 0, 0);
        // The clock reads now_ at each call, so a test moves time just by assigning now_. The
        // lambda holds this fixture's address, which is why TearDown() has to take it out again.
        DateTime::SetClock([this] { return now_; });
        MainSceneBus::SetListeners({});
        PlayerLocalData::InitData();
        UseTable(kTable);
    }
    void TearDown() override {
        MainSceneBus::SetListeners({});
        DateTime::SetClock(nullptr);
        EngineTest::TearDown();
    }

    // Packages `json` as the app's task table.
    void UseTable(const std::string& json) {
        const std::string root = dataDir() + "/Res";
        std::filesystem::create_directories(root + "/GameData");
        std::ofstream(root + "/GameData/task.json") << json;
        Engine::Resources::SetRoot(root);
    }
    // The manager, remembered so that a relaunch can end it.
    TaskManager* Tm() {
        TaskManager* tm = TaskManager::Instance();
        // Relaunch() can only end a manager that went through Tm(), since this reference is how it
        // finds the object.
        live_ = Engine::Ref<TaskManager>(tm);
        return tm;
    }
    // The app ends and starts again: the next manager reads table and store afresh.
    TaskManager* Relaunch() {
        // Destruction has to be immediate: Tm() asks for the instance on the next line and must
        // get a new one, not the one being ended.
        if (live_) Engine::DestroyImmediate(live_->gameObject());
        return Tm();
    }
    // The id must be in the current table. The reference is good only until the next Relaunch(),
    // as the task goes with its manager.
    TaskData& Task(int id) {
        TaskData* t = Tm()->FindTask(id);
        EXPECT_NE(t, nullptr) << "task " << id;
        return *t;
    }
    // Reduces a list to its ids in list order, so one comparison checks both membership and
    // sorting.
    static std::vector<int> Ids(const std::vector<TaskData*>& list) {
        std::vector<int> ids;
        for (const TaskData* t : list) ids.push_back(t->id);
        return ids;
    }

    DateTime now_;
    Engine::Ref<TaskManager> live_;
};

// Task 2 has its target as the text "2" and task 1 as the number 3000, and both must load. The
// achievement flag works by comparing text with "1", so the number 1 counts as set and the number
// 0 does not.
TEST_F(TaskManagerTest, LoadsTableReadingEveryValueThroughItsText) {
    TaskManager* tm = Tm();
    EXPECT_EQ(Ids(tm->DailyTaskList), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Ids(tm->AchiveTaskList), (std::vector<int>{101, 102, 103, 104}));
    const TaskData& watch = Task(2);
    EXPECT_EQ(watch.taskNum, 2);
    EXPECT_EQ(watch.rewardNum, 40);
    EXPECT_EQ(watch.taskType, Type::VIDEO);
    EXPECT_EQ(watch.rewardType, TaskData::RewardType::COIN);
    EXPECT_FALSE(watch.isAchievement) << "0 as a number is not the text \"1\"";
    EXPECT_TRUE(Task(102).isAchievement) << "1 as a number reads as the text \"1\"";
    EXPECT_EQ(Task(3).rewardType, TaskData::RewardType::POWER);
    EXPECT_EQ(static_cast<int>(Task(103).rewardType), 3) << "an unknown reward kind is kept";
    EXPECT_EQ(Task(101).Description(), "Score 10 in total, 10!");
    EXPECT_EQ(tm->gameObject()->name(), "TaskManager");
    EXPECT_EQ(TaskManager::Instance(), tm) << "one manager for the app's life";
}

TEST_F(TaskManagerTest, TheShippedTableLoads) {
    // Points the resources at the build's own table in place of kTable. Nothing has created the
    // manager yet, so the switch takes effect at the Tm() call below.
    Engine::Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
    rhtest::LogCapture log;
    TaskManager* tm = Tm();
    EXPECT_FALSE(tm->DailyTaskList.empty());
    EXPECT_FALSE(tm->AchiveTaskList.empty());
    for (const auto* list : {&tm->DailyTaskList, &tm->AchiveTaskList})
        for (const TaskData* t : *list) {
            EXPECT_GE(t->taskNum, 1) << t->id;
            // A leftover {0} would mean the target was not filled into the text shown to the
            // player.
            EXPECT_EQ(t->Description().find("{0}"), std::string::npos) << t->id;
        }
    EXPECT_FALSE(log.Contains("skipped")) << "every shipped task is readable";
}

// Each bad entry has a different fault and its own log message, and none stops the entries after
// it. For the repeated id 1 the first entry wins: it stays a daily task although the second one is
// marked as an achievement. The target " 6 " loads as 6, so blanks around a number are accepted.
TEST_F(TaskManagerTest, DamagedTasksAreSkippedAndTheRestLoad) {
    UseTable(R"([
      {"id": 1, "sec": "ok", "taskNum": 5, "rewardNum": 1, "isAchievement": "0", "type": 2, "rewardType": 1},
      {"id": 2, "sec": "no target", "rewardNum": 1, "isAchievement": "0", "type": 2, "rewardType": 1},
      {"id": 3, "sec": "bad number", "taskNum": "ten", "rewardNum": 1, "isAchievement": "0", "type": 2, "rewardType": 1},
      {"id": 4, "sec": "bad type", "taskNum": 5, "rewardNum": 1, "isAchievement": "0", "type": 7, "rewardType": 1},
      {"id": 1, "sec": "same id", "taskNum": 5, "rewardNum": 1, "isAchievement": "1", "type": 2, "rewardType": 1},
      [1, 2, 3],
      {"id": 5, "sec": "ok too", "taskNum": " 6 ", "rewardNum": 1, "isAchievement": "1", "type": 3, "rewardType": 1}
    ])");
    // The capture has to start before Tm(), since the messages are logged while the table loads.
    rhtest::LogCapture log;
    TaskManager* tm = Tm();
    EXPECT_EQ(Ids(tm->DailyTaskList), (std::vector<int>{1}));
    EXPECT_EQ(Ids(tm->AchiveTaskList), (std::vector<int>{5}));
    EXPECT_EQ(Task(5).taskNum, 6);
    EXPECT_TRUE(log.Contains("\"taskNum\" is missing"));
    EXPECT_TRUE(log.Contains("taskNum is not an integer"));
    EXPECT_TRUE(log.Contains("\"type\" must be 1 .. 6"));
    EXPECT_TRUE(log.Contains("id 1 is used twice"));
    EXPECT_TRUE(log.Contains("not a JSON object"));
}

TEST_F(TaskManagerTest, MissingOrBrokenTableLeavesNoTasksAndCountingHarmless) {
    // Three ways to have no table: no file at all (the empty text), valid JSON that is an object
    // instead of an array, and an array that breaks off. The log must tell the first from the
    // other two.
    for (const char* text : {"", "{\"id\": 1}", "[{\"id\": 1,"}) {
        SCOPED_TRACE(text);
        if (*text) {
            UseTable(text);
        } else {
            Engine::Resources::SetRoot(dataDir() + "/Nowhere");
        }
        rhtest::LogCapture log;
        // A relaunch is needed in each round, as a manager kept from the round before would not
        // read the new table.
        TaskManager* tm = Relaunch();
        EXPECT_TRUE(tm->DailyTaskList.empty());
        EXPECT_TRUE(tm->AchiveTaskList.empty());
        EXPECT_TRUE(log.Contains(*text ? "task table unreadable" : "task table not found"));
        // With no tasks to advance, the report must pass without effect and leave no red dot.
        TaskManager::AddCompValueByType(Type::SCORE, 100);
        EXPECT_FALSE(tm->GetCanReward());
    }
}

// An achievement's target is its base times one more than the claims made. With base 10 and
// progress 25, the first claim moves the target to 20 and the second to 30; 25 no longer reaches
// that, so the third is refused. Progress is not reduced by a claim, which is why one large score
// can pay several times.
TEST_F(TaskManagerTest, AchievementClaimRaisesTargetAndKeepsProgress) {
    TaskManager* tm = Tm();
    TaskData& a = Task(101);
    TaskManager::AddCompValueByType(Type::SCORE, 25);
    PlayerLocalData::SetCoin(7);

    // The reward of 100 is added to the 7 coins set above, giving 107, and the next claim gives
    // 207.
    EXPECT_EQ(tm->Claim(a), Claim::PaidCoins);
    EXPECT_EQ(PlayerLocalData::Coin(), 107);
    EXPECT_EQ(a.completeCount, 1);
    EXPECT_EQ(a.taskNum, 20);
    EXPECT_EQ(a.completeValue, 25) << "shows 25/20";
    EXPECT_TRUE(a.CanClaim()) << "progress past the old target already meets the new one";
    EXPECT_EQ(a.Description(), "Score 20 in total, 20!");

    EXPECT_EQ(tm->Claim(a), Claim::PaidCoins);
    EXPECT_EQ(PlayerLocalData::Coin(), 207);
    EXPECT_EQ(a.completeCount, 2);
    EXPECT_EQ(a.taskNum, 30);
    EXPECT_EQ(a.completeValue, 25) << "shows 25/30";
    EXPECT_FALSE(tm->GetCanAchiveTaskReward());

    EXPECT_EQ(tm->Claim(a), Claim::NotReached);
    EXPECT_EQ(PlayerLocalData::Coin(), 207);
    EXPECT_EQ(a.completeCount, 2);
    // Both counters are stored under the task's id. The target is not checked here because the
    // next launch works it out from the claim count.
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteCount101"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue101"), 25);

    // Next launch: two stored claims give base x 3; more progress reaches it and the claim goes on.
    tm = Relaunch();
    TaskData& again = Task(101);
    EXPECT_EQ(again.taskNum, 30);
    EXPECT_EQ(again.completeCount, 2);
    // 25 stored plus 5 new makes exactly 30, so meeting the target is enough. The claim then
    // raises it to 10 x 4 = 40.
    TaskManager::AddCompValueByType(Type::SCORE, 5);
    EXPECT_EQ(tm->Claim(again), Claim::PaidCoins);
    EXPECT_EQ(again.taskNum, 40);
    EXPECT_EQ(again.completeCount, 3);
}

TEST_F(TaskManagerTest, ClaimPaysByRewardKind) {
    TaskManager* tm = Tm();
    PlayerLocalData::SetCoin(0);
    // Ten videos reach achievement 102, whose target is 10, and also daily task 2, whose target is
    // 2, so both can be claimed below.
    TaskManager::AddCompValueByType(Type::VIDEO, 10);
    TaskManager::AddCompValueByType(Type::REVIVE, 4);

    EXPECT_EQ(tm->Claim(Task(102)), Claim::PaidEnergy);
    // Reward type 3 has no known payout. The claim still goes through and the target doubles from
    // 4 to 8, so the task does not stay claimable at the old target.
    EXPECT_EQ(tm->Claim(Task(103)), Claim::PaidNothing);
    EXPECT_EQ(PlayerLocalData::Coin(), 0) << "energy and unknown rewards add no coins";
    EXPECT_EQ(Task(103).completeCount, 1) << "a claim of an unknown reward still counts";
    EXPECT_EQ(Task(103).taskNum, 8);
    EXPECT_EQ(tm->Claim(Task(2)), Claim::PaidCoins);
    EXPECT_EQ(PlayerLocalData::Coin(), 40);
}

// Listeners get the component that caused the change: the manager for counted progress, the row
// passed to Claim() for a claim.
TEST_F(TaskManagerTest, ClaimPostsCoinAndRedDotRefreshFromTheRow) {
    TaskManager* tm = Tm();
    Probe* row = Engine::SceneObject::Create("row")->AddComponent<Probe>();
    Probe* panel = Engine::SceneObject::Create("panel")->AddComponent<Probe>();
    std::vector<std::pair<MainSceneEvent, Engine::Component*>> posts;
    for (MainSceneEvent e : {MainSceneEvent::RefreshCoinLife, MainSceneEvent::TaskRedRefresh})
        MainSceneBus::AddListener(e, panel, [&posts, e](Engine::Component* s) { posts.emplace_back(e, s); });

    TaskManager::AddCompValueByType(Type::SCORE, 3000);
    // Tasks 1 and 101 both advance by this score, yet one report posts a single refresh.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::make_pair(MainSceneEvent::TaskRedRefresh, static_cast<Engine::Component*>(tm)));

    posts.clear();
    ASSERT_EQ(tm->Claim(Task(1), row), Claim::PaidCoins);
    ASSERT_EQ(posts.size(), 2u);
    // The order is fixed too: the coin refresh comes first and the red dot refresh second.
    EXPECT_EQ(posts[0],
              std::make_pair(MainSceneEvent::RefreshCoinLife, static_cast<Engine::Component*>(row)));
    EXPECT_EQ(posts[1], std::make_pair(MainSceneEvent::TaskRedRefresh, static_cast<Engine::Component*>(row)));

    posts.clear();
    EXPECT_EQ(tm->Claim(Task(2), row), Claim::NotReached);
    EXPECT_TRUE(posts.empty()) << "a claim below the target changes and announces nothing";
}

// A daily task keeps its target after a claim, so the claim count is what blocks a second payment.
// Progress 3500 still meets 3000 afterwards, and the answer is AlreadyClaimed, not NotReached.
TEST_F(TaskManagerTest, DailyTaskClaimsOnceAndResetsOnTheNextDay) {
    TaskManager* tm = Tm();
    TaskData& d = Task(1);
    TaskManager::AddCompValueByType(Type::SCORE, 3500);
    EXPECT_TRUE(tm->GetCanDailyTaskReward());
    PlayerLocalData::SetCoin(0);

    EXPECT_EQ(tm->Claim(d), Claim::PaidCoins);
    EXPECT_EQ(d.completeCount, 1);
    EXPECT_EQ(d.taskNum, 3000) << "a daily target never moves";
    EXPECT_FALSE(d.CanClaim());
    EXPECT_FALSE(tm->GetCanDailyTaskReward());
    EXPECT_EQ(tm->Claim(d), Claim::AlreadyClaimed);
    EXPECT_EQ(PlayerLocalData::Coin(), 50) << "claimed once, paid once";
    EXPECT_EQ(d.completeCount, 1);

    // Later the same day the next launch keeps today's counters.
    now_ = DateTime::Local(2024, 3, 15, 23, 59, 59);
    Relaunch();
    EXPECT_EQ(Task(1).completeCount, 1);
    EXPECT_EQ(Task(1).completeValue, 3500);

    now_ = DateTime::Local(2024, 3, 16, 0, 0, 1);
    // Two seconds after the launch at 23:59:59 the date has changed, so the reset goes by the
    // calendar day and not by 24 hours passed.
    Relaunch();
    EXPECT_EQ(Task(1).completeCount, 0);
    EXPECT_EQ(Task(1).completeValue, 0);
    // The default of -1 tells a stored 0 from a missing key: the reset writes zeros instead of
    // leaving or deleting the old values.
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteCount1", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue1", -1), 0);
    // The reset also stores the time of this launch, so that a later launch on the same day finds
    // today's date and keeps the counters.
    EXPECT_EQ(ProfileDate::Parse(PlayerPrefs::GetString("DailyTaskTime")), now_);
    EXPECT_EQ(Task(101).completeValue, 3500) << "achievements never start over";
}

// A reset needs a stored date that is missing, unreadable or on an earlier day. A stored date in
// the future does not reset, so turning the clock back gains nothing. The new year case guards
// against comparing the day of the year alone, which falls from 366 to 1 there. The one-digit hour
// in "8:00" makes the last date unreadable.
TEST_F(TaskManagerTest, DailyResetFollowsTheCalendarDay) {
    struct Case {
        const char* name;
        const char* stored;  // "DailyTaskTime" before the launch; null: never written
        DateTime now;
        bool resets;
    } cases[] = {
        {"fresh profile", nullptr, DateTime::Local(2024, 3, 15, 9), true},
        {"fresh profile on new year's day", nullptr, DateTime::Local(2025, 1, 1, 0, 0, 5), true},
        {"same day", "03/15/2024 08:00:00", DateTime::Local(2024, 3, 15, 22), false},
        {"next day", "03/15/2024 23:59:59", DateTime::Local(2024, 3, 16, 0, 0, 1), true},
        {"new year", "12/31/2024 23:59:59", DateTime::Local(2025, 1, 1, 0, 0, 1), true},
        {"clock turned back a day", "03/15/2024 08:00:00", DateTime::Local(2024, 3, 14, 8), false},
        {"unreadable date", "03/15/2024 8:00", DateTime::Local(2024, 3, 15, 9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the date is written or deleted each time and the counters
        // below are set again.
        if (c.stored) {
            PlayerPrefs::SetString(PrefKeys::DailyTaskTime, c.stored);
        } else {
            PlayerPrefs::DeleteKey(PrefKeys::DailyTaskTime);
        }
        // Task 2 starts as claimed with progress 2, so keeping the counters and resetting them
        // give different results.
        PlayerPrefs::SetInt("TaskCompleteCount2", 1);
        PlayerPrefs::SetInt("TaskCompleteValue2", 2);
        now_ = c.now;
        TaskManager* tm = Relaunch();
        EXPECT_EQ(Task(2).completeCount, c.resets ? 0 : 1);
        EXPECT_EQ(Task(2).completeValue, c.resets ? 0 : 2);
        // Without a reset the stored text must stay exactly as it was, not be replaced by the time
        // of this launch.
        EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::DailyTaskTime),
                  c.resets ? ProfileDate::Format(c.now) : std::string(c.stored));
        // Only the launch resets: a day that turns while the game runs changes nothing.
        now_ = c.now.AddDays(3);
        TaskManager::AddCompValueByType(Type::VIDEO, 1);
        // Progress goes from 0 to 1 after a reset and from 2 to 3 otherwise, even though the clock
        // is now three days ahead.
        EXPECT_EQ(tm->FindTask(2)->completeValue, (c.resets ? 0 : 2) + 1);
    }
}

// A report goes to daily tasks and achievements of its type alike: 2000 and 1500 add up to 3500 in
// both 1 and 101, while the video tasks 2 and 102 stay at 0.
TEST_F(TaskManagerTest, EveryTaskOfTheTypeCountsEvenClaimedOrPastItsTarget) {
    TaskManager* tm = Tm();
    // Two results screens in a row.
    TaskManager::AddCompValueByType(Type::SCORE, 2000);
    TaskManager::AddCompValueByType(Type::SCORE, 1500);
    EXPECT_EQ(Task(1).completeValue, 3500);
    EXPECT_EQ(Task(101).completeValue, 3500);
    EXPECT_EQ(Task(2).completeValue, 0);
    EXPECT_EQ(Task(102).completeValue, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue1"), 3500);
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue101"), 3500);

    ASSERT_EQ(tm->Claim(Task(1)), Claim::PaidCoins);
    TaskManager::AddCompValueByType(Type::SCORE, 10);
    EXPECT_EQ(Task(1).completeValue, 3510) << "a claimed task keeps counting";

    // Years of scores stop at the top of the counter instead of turning negative.
    TaskManager::AddCompValueByType(Type::SCORE, INT_MAX);
    EXPECT_EQ(Task(101).completeValue, INT_MAX);
    EXPECT_TRUE(Task(101).IsReached());
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue101"), INT_MAX);
}

// Sorting happens only on request and puts lower claim counts first. After task 1 is claimed the
// order is 2, 3, 1.
TEST_F(TaskManagerTest, UnclaimedDailyTasksAreListedFirst) {
    TaskManager* tm = Tm();
    TaskManager::AddCompValueByType(Type::SCORE, 3000);
    TaskManager::AddCompValueByType(Type::REVIVE, 1);
    ASSERT_EQ(tm->Claim(Task(1)), Claim::PaidCoins);
    EXPECT_EQ(Ids(tm->DailyTaskList), (std::vector<int>{1, 2, 3})) << "table order until sorted";

    tm->SortDailyTaskList();
    EXPECT_EQ(Ids(tm->DailyTaskList), (std::vector<int>{2, 3, 1}));
    ASSERT_EQ(tm->Claim(Task(3)), Claim::PaidEnergy);
    tm->SortDailyTaskList();
    // Tasks 3 and 1 now have one claim each. The sort works on the list as it stands and is
    // stable, so 3 stays ahead of 1; sorting afresh from table order would give 2, 1, 3.
    EXPECT_EQ(Ids(tm->DailyTaskList), (std::vector<int>{2, 3, 1})) << "equal claim counts keep their order";

    EXPECT_EQ(Ids(*tm->TaskListForTab(TaskManager::kDailyTab)), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Ids(*tm->TaskListForTab(TaskManager::kAchievementTab)), (std::vector<int>{101, 102, 103, 104}));
    // An index that is neither tab gives null, so a caller has to check before using the list.
    EXPECT_EQ(tm->TaskListForTab(2), nullptr);
}

// GetCanReward() is true when either list has something to claim. Two videos meet the daily target
// of 2 but not the achievement's 10, so the two dots can be told apart.
TEST_F(TaskManagerTest, RedDots) {
    TaskManager* tm = Tm();
    EXPECT_FALSE(tm->GetCanReward());

    TaskManager::AddCompValueByType(Type::VIDEO, 2);  // daily 2 reached; achievement 102 not yet
    EXPECT_TRUE(tm->GetCanDailyTaskReward());
    EXPECT_FALSE(tm->GetCanAchiveTaskReward());
    EXPECT_TRUE(tm->GetCanReward());
    ASSERT_EQ(tm->Claim(Task(2)), Claim::PaidCoins);
    EXPECT_FALSE(tm->GetCanReward()) << "a claimed daily task shows no dot though still reached";

    PlayerPrefs::SetInt("TaskCompleteValue104", 5);  // stored progress on a task nothing advances
    tm = Relaunch();
    // The date has not changed, so task 2 comes back as already claimed and its dot stays off.
    // Task 104 has its stored 5 of 5 and lights the achievement dot alone.
    EXPECT_FALSE(tm->GetCanDailyTaskReward());
    EXPECT_TRUE(tm->GetCanAchiveTaskReward());
    EXPECT_TRUE(tm->GetCanReward());
}

// A rewarded video completes on the ad network's thread; its VIDEO report must count once,
// on the main thread, however many arrive together.
TEST_F(TaskManagerTest, VideoReportsFromOtherThreadsCountExactlyOnceOnTheMainThread) {
    // The manager exists before the threads start, so this test covers queued reports only;
    // creating it late is tested separately below.
    TaskManager* tm = Tm();
    Probe* panel = Engine::SceneObject::Create("panel")->AddComponent<Probe>();
    const std::thread::id mainThread = std::this_thread::get_id();
    int refreshes = 0;
    bool allOnMain = true;
    MainSceneBus::AddListener(MainSceneEvent::TaskRedRefresh, panel, [&](Engine::Component*) {
        ++refreshes;
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
    });

    constexpr int kThreads = 8, kPerThread = 25;
    // Written by several threads, hence atomic. refreshes and allOnMain need no such care as long
    // as the listener runs on the main thread, which allOnMain itself checks.
    std::atomic<bool> instanceRefused{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            if (TaskManager::Instance() != nullptr) instanceRefused = false;
            for (int k = 0; k < kPerThread; ++k) TaskManager::AddCompValueByType(Type::VIDEO, 1);
        });
    // Joining first means all 8 x 25 = 200 reports have been made before the zeros below are
    // checked; the zeros then show that they are waiting, not late.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(instanceRefused) << "the manager is not handed out off the main thread";
    EXPECT_EQ(Task(2).completeValue, 0) << "nothing is counted on the ad thread";
    EXPECT_EQ(refreshes, 0);

    // One frame applies the whole queue. Reports are not merged: 200 of them give 200 refreshes as
    // well as a progress of 200.
    Step();
    EXPECT_EQ(Task(2).completeValue, kThreads * kPerThread);
    EXPECT_EQ(Task(102).completeValue, kThreads * kPerThread);
    EXPECT_EQ(PlayerPrefs::GetInt("TaskCompleteValue102"), kThreads * kPerThread);
    EXPECT_EQ(refreshes, kThreads * kPerThread);
    EXPECT_TRUE(allOnMain);

    // Further frames must find the queue empty; a report left in it would be counted again here.
    Step(3);
    EXPECT_EQ(Task(2).completeValue, kThreads * kPerThread) << "each report counts once";
    EXPECT_TRUE(tm->GetCanAchiveTaskReward());
}

// The report may come before anything asked for the manager: it is created on the main thread.
TEST_F(TaskManagerTest, VideoReportBeforeTheManagerExists) {
    std::thread([] { TaskManager::AddCompValueByType(Type::VIDEO, 1); }).join();
    // This frame passes with no manager having been asked for. The report must neither be lost in
    // it nor show up as counted when the manager is created next.
    Step();
    TaskManager* tm = Tm();  // its creation starts the dispatcher if nothing else did
    EXPECT_EQ(tm->FindTask(102)->completeValue, 0) << "waiting for the main thread's frame";
    Step();
    EXPECT_EQ(tm->FindTask(102)->completeValue, 1);
    // One more frame shows that the report was taken from the queue when it was applied.
    Step();
    EXPECT_EQ(tm->FindTask(102)->completeValue, 1);
}

}  // namespace
