/*
 * Checks the task panel against a small table of its own, with a clock the test controls. Progress
 * is counted through TaskManager, the panel is opened through the UI manager, and rows are claimed
 * by calling their button handlers; the tests then read texts, colours, coins, messages and
 * sounds. The table must be in place before the panel first opens. One score type feeds both a
 * daily task and an achievement, so a single count can move both lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Panel/MyButton.h"
#include "Panel/TipPanel.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UITabBar.h"
#include "Profile/TaskManager.h"
#include "ScreenFixture.h"
#include "Screens/TaskListView.h"

using Engine::DateTime;
using Type = TaskData::TaskType;

namespace {

// Daily tasks 1 .. 3 and achievements 101 .. 102.
constexpr const char* kTable = R"([
  {"id": 1, "sec": "Score {0} points today", "taskNum": 3000, "rewardNum": 50, "isAchievement": "0", "type": 2, "rewardType": 1},
  {"id": 2, "sec": "Watch {0} videos", "taskNum": 2, "rewardNum": 40, "isAchievement": "0", "type": 3, "rewardType": 1},
  {"id": 3, "sec": "Revive {0} time", "taskNum": 1, "rewardNum": 2, "isAchievement": "0", "type": 4, "rewardType": 2},
  {"id": 101, "sec": "Score {0} in total", "taskNum": 10, "rewardNum": 100, "isAchievement": "1", "type": 2, "rewardType": 1},
  {"id": 102, "sec": "Get three crowns on {0} songs", "taskNum": 5, "rewardNum": 300, "isAchievement": "1", "type": 6, "rewardType": 1}
])";

// Swaps in the test's table and clock for the length of one test and offers helpers that find a
// row by task, read the order on show, and tell which message or sound came last.
class TaskPanelTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        now_ = DateTime::Local(2024, 3, 15, 12, 0, 0);
        // The clock reads now_ through this fixture on each call, so a test moves the date by
        // assigning now_. It must be taken down before the fixture goes, which TearDown does
        // first.
        DateTime::SetClock([this] { return now_; });
        // The test's own table, with the build's fonts and sounds beside it.
        const std::string root = dataDir() + "/Res";
        std::filesystem::create_directories(root + "/GameData");
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(root + "/GameData/task.json") << kTable;
        // The build's folder has to be read before SetRoot replaces it, or the links would point
        // back into the test's own folder.
        const std::string build = Engine::Resources::Root();
        for (const char* folder : {"Fonts", "Sounds"})
            std::filesystem::create_directory_symlink(build + "/" + folder, root + "/" + folder);
        Engine::Resources::SetRoot(root);
        PlayerLocalData::SetCoin(1000);
    }
    void TearDown() override {
        DateTime::SetClock(nullptr);
        ScreenTest::TearDown();
    }
    TaskPanel* Open() {
        auto* p = dynamic_cast<TaskPanel*>(ui->ShowPanel(UIManager::UIType::TASK, true));
        EXPECT_NE(p, nullptr);
        Step(2);
        return p;
    }
    TaskItem* Row(TaskPanel* p, size_t i) {
        const auto& rows = p->taskView->VisibleRows();
        return i < rows.size() ? rows[i]->gameObject()->GetComponent<TaskItem>() : nullptr;
    }
    // Rows are found by task id because claimed tasks change places. Gives null when no row on
    // show holds the task, so callers check it before use.
    TaskItem* RowOf(TaskPanel* p, int id) {
        for (auto& r : p->taskView->VisibleRows())
            if (auto* item = r->gameObject()->GetComponent<TaskItem>())
                if (item->curData && item->curData->id == id) return item;
        return nullptr;
    }
    std::vector<int> Shown(TaskPanel* p) {
        std::vector<int> ids;
        for (auto& r : p->taskView->VisibleRows())
            ids.push_back(r->gameObject()->GetComponent<TaskItem>()->curData->id);
        return ids;
    }
    // The colour of the button's face tells its state: btnSp[1] when the reward can be claimed,
    // btnSp[0] when the target is not reached yet.
    static Engine::Color Face(TaskItem* row) {
        return row->getBtn->transform()->Find("face")->gameObject()->GetComponent<Engine::Image>()->color();
    }
    // Gives an empty text when the message panel does not exist or is not on show, so an old
    // message is not taken for a new one.
    std::string Toast() {
        auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(UIManager::UIType::TIP));
        return tip && ui->IsActive(UIManager::UIType::TIP) ? tip->tipText->text() : std::string();
    }
    bool JustPlayed(const char* sound) {
        auto& dict = AudioManager::Instance()->audioDict;
        auto it = dict.find(sound);
        // A sound counts as just played only within its first 0.05 s. Tests let some time pass
        // before a second check, so an earlier sound of the same name is not mistaken for the new
        // one.
        return it != dict.end() && it->second && it->second->isPlaying() && it->second->time() < 0.05;
    }

    DateTime now_;
};

TEST_F(TaskPanelTest, AnAchievementClaimedTwiceRaisesItsTargetAndKeepsItsProgress) {
    // A score of 25 is enough for two claims: the target grows by 10 each time, from 10 to 20 to
    // 30, while the progress stays at 25. The third target is out of reach, so the bar drops to
    // 25/30, about 0.83.
    TaskManager::AddCompValueByType(Type::SCORE, 25);
    TaskPanel* p = Open();
    p->ShowType(TaskPanel::kAchievementType);
    TaskItem* row = RowOf(p, 101);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->progressText->text(), "25/10");
    EXPECT_EQ(row->desText->text(), "Score 10 in total");
    EXPECT_FLOAT_EQ(row->progress->value(), 1.0f);
    EXPECT_EQ(Face(row), row->btnSp[1].face);

    row->BtnGetClick();
    EXPECT_EQ(row->progressText->text(), "25/20");
    EXPECT_EQ(row->desText->text(), "Score 20 in total");
    EXPECT_EQ(Face(row), row->btnSp[1].face);  // still reached: claim again
    EXPECT_TRUE(row->getBtn->gameObject()->activeSelf());
    EXPECT_FALSE(row->compeletIcon->activeSelf());
    EXPECT_EQ(PlayerLocalData::Coin(), 1100);
    EXPECT_EQ(Toast(), "Got 100 coins.");
    EXPECT_TRUE(JustPlayed("getgold"));

    row->BtnGetClick();
    EXPECT_EQ(row->progressText->text(), "25/30");
    EXPECT_EQ(row->curData->completeCount, 2);
    EXPECT_EQ(Face(row), row->btnSp[0].face);
    EXPECT_NEAR(row->progress->value(), 25.0f / 30.0f, 1e-5);
    EXPECT_EQ(row->progress->fill->gameObject()->GetComponent<Engine::Image>()->color(), row->progressSp[0]);
    EXPECT_EQ(p->coinText->text(), "1,200");

    // Below the target a tap only taps.
    StepSeconds(0.1);
    // This tap must pay nothing: the coins stay at 1200, which is the first 1000 and two rewards
    // of 100.
    row->BtnGetClick();
    EXPECT_TRUE(JustPlayed("tap"));
    EXPECT_EQ(PlayerLocalData::Coin(), 1200);
    EXPECT_EQ(row->progressText->text(), "25/30");
}

TEST_F(TaskPanelTest, AClaimedDailyTaskShowsItsMarkAndTheRedDotGoesOut) {
    PlayerLocalData::SetCoin(12345);
    TaskPanel* p = Open();
    EXPECT_EQ(p->coinText->text(), "12,345");
    EXPECT_FALSE(p->daRed->activeSelf());
    EXPECT_FALSE(p->acRed->activeSelf());
    // Counted while the panel is open: the dots follow.
    TaskManager::AddCompValueByType(Type::SCORE, 3000);
    EXPECT_TRUE(p->daRed->activeSelf());
    EXPECT_TRUE(p->acRed->activeSelf());
    p->RefreshUI();
    TaskItem* row = RowOf(p, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->progressText->text(), "3000/3000");
    row->BtnGetClick();
    EXPECT_FALSE(row->getBtn->gameObject()->activeSelf());
    EXPECT_TRUE(row->compeletIcon->activeSelf());
    // Only the daily dot goes out, because the achievement is reached but has not been claimed.
    EXPECT_FALSE(p->daRed->activeSelf());
    EXPECT_TRUE(p->acRed->activeSelf());
    EXPECT_EQ(p->coinText->text(), "12,395");
    EXPECT_EQ(Toast(), "Got 50 coins.");
    // Reopened, the claimed task goes to the end of the list.
    ui->HidePanel(UIManager::UIType::TASK, false);
    p = Open();
    // The order changes on reopening, not at the moment of the claim, so a row does not jump away
    // under the player's finger.
    EXPECT_EQ(Shown(p), (std::vector<int>{2, 3, 1}));

    // The next day's first launch starts the daily tasks over.
    now_ = DateTime::Local(2024, 3, 16, 9, 0, 0);
    // Removing the manager makes the next opening create a new one, as a launch would. With the
    // clock on the following day, it starts the daily progress from zero.
    Engine::DestroyImmediate(TaskManager::Instance()->gameObject());
    ui->HidePanel(UIManager::UIType::TASK, false);
    p = Open();
    row = RowOf(p, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->progressText->text(), "0/3000");
    EXPECT_TRUE(row->getBtn->gameObject()->activeSelf());
    EXPECT_FALSE(row->compeletIcon->activeSelf());
}

TEST_F(TaskPanelTest, OpensOnTheDailyTabAndTheTabsSwitchListsWithTheUnderlineGrowing) {
    TaskPanel* p = Open();
    EXPECT_EQ(p->tabs->selected(), TaskPanel::TabOfType(TaskPanel::kDailyType));
    EXPECT_EQ(Shown(p), (std::vector<int>{1, 2, 3}));
    p->ShowType(TaskPanel::kAchievementType);
    EXPECT_EQ(Shown(p), (std::vector<int>{101, 102}));
    auto* tab = static_cast<Engine::RectTransform*>(p->achiveBtn->transform());
    EXPECT_FLOAT_EQ(p->greenLine->anchoredPosition().x, tab->anchoredPosition().x);
    // No frame has run since the switch, so the underline is caught at the start of its growth;
    // 0.7 s later it has its full width.
    EXPECT_LT(p->greenLine->localScale().x, 0.2f);
    StepSeconds(0.7);
    EXPECT_NEAR(p->greenLine->localScale().x, 1.0f, 1e-4);

    // Not a tab: the tap sounds and nothing else changes.
    StepSeconds(0.2);
    // The full width checked below shows that the underline was not started again either.
    p->ShowType(2);
    EXPECT_TRUE(JustPlayed("tap"));
    EXPECT_EQ(Shown(p), (std::vector<int>{101, 102}));
    EXPECT_EQ(p->tabs->selected(), TaskPanel::TabOfType(TaskPanel::kAchievementType));
    EXPECT_NEAR(p->greenLine->localScale().x, 1.0f, 1e-4);
}

TEST_F(TaskPanelTest, RowsShowKindRewardAndEnergyIsOnlyAnnounced) {
    TaskManager::AddCompValueByType(Type::REVIVE, 1);
    TaskPanel* p = Open();
    TaskItem* revive = RowOf(p, 3);
    ASSERT_NE(revive, nullptr);
    // Pictures are picked by the number in the table less one: task type 4 uses iconSp[3], and
    // reward type 2 uses rewardSp[1].
    EXPECT_EQ(revive->icon->sprite(), revive->iconSp[3]);
    EXPECT_EQ(revive->rewardIcon->sprite(), revive->rewardSp[1]);
    EXPECT_EQ(revive->valueText->text(), "2");
    EXPECT_EQ(RowOf(p, 1)->rewardIcon->sprite(), revive->rewardSp[0]);
    EXPECT_EQ(RowOf(p, 2)->icon->sprite(), revive->iconSp[2]);
    revive->BtnGetClick();
    EXPECT_EQ(Toast(), "Got 2 energy.");
    EXPECT_TRUE(JustPlayed("getEnergy"));
    // Energy gets a message and a sound and the task is marked as claimed, but the coins must stay
    // at the 1000 given in SetUp.
    EXPECT_EQ(PlayerLocalData::Coin(), 1000);
    EXPECT_TRUE(revive->compeletIcon->activeSelf());
}

TEST_F(TaskPanelTest, TheCloseButtonClosesThePanel) {
    TaskPanel* p = Open();
    p->CloseClick();
    // The panel is given half a second to close before it is checked.
    StepSeconds(0.5);
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::TASK));
}

}  // namespace
