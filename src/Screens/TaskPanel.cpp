/*
 * Runs the task panel: it opens on the daily tasks, switches the list between the two tabs and
 * keeps the balance and red dots current. Tab clicks and code both go through ShowType, which
 * moves the tab bar's selection and reloads the list together. Tabs and types are numbered the
 * opposite way round, so TypeOfTab and TabOfType must be used at each crossing. TaskRedRefresh on
 * the scene bus refreshes the coins and dots while the panel exists.
 */
#include "Screens/TaskPanel.h"

#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Panel/UITabBar.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/TextFormat.h"
#include "Screens/TaskItem.h"
#include "Screens/TaskListView.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Pal = UIStyle::Palette;

void TaskPanel::Start() {
    const Engine::Ref<Engine::Component> self(this);
    // Only the balance and the dots are refreshed here, not the list; a row redraws itself after
    // its own claim.
    MainSceneBus::AddListener(MainSceneEvent::TaskRedRefresh, self, [this](Engine::Component*) {
        RefreshCoin();
        RefreshRedDots();
    });
}

void TaskPanel::RefreshRedDots() {
    TaskManager* tasks = TaskManager::Instance();
    // Without a task manager both dots are hidden.
    if (acRed) acRed->SetActive(tasks && tasks->GetCanAchiveTaskReward());
    if (daRed) daRed->SetActive(tasks && tasks->GetCanDailyTaskReward());
}

void TaskPanel::RefreshUI() {
    RefreshRedDots();
    // Sorted before ShowType, because the list view copies the order when it reloads and would not
    // see a later sort.
    if (TaskManager* tasks = TaskManager::Instance()) tasks->SortDailyTaskList();
    ShowType(kDailyType);
    RefreshCoin();
}

void TaskPanel::ShowType(int type) {
    AudioManager::Instance()->PlaySound(MusicName::btn);
    if (type != kAchievementType && type != kDailyType) return;
    // The underline moves under the chosen tab and grows in with a springy ease.
    if (tabs) tabs->Select(TabOfType(type), true);
    // The type doubles as the list's own tab number: 0 achievements, 1 daily.
    if (taskView) taskView->ReloadData(type);
}

void TaskPanel::RefreshCoin() {
    const int coins = PlayerLocalData::Coin();
    if (coinCounter) coinCounter->SetAmount(coins);  // also sizes its pill to the figure
    if (coinText) coinText->setText(TextFormat::FormatN0(coins));
    // A different event from the one Start listens for, so posting it does not lead straight back
    // into this method.
    MainSceneBus::PostNotification(MainSceneEvent::RefreshCoinLife, this);
}

void TaskPanel::CloseClick() {
    UIManager::Instance()->HidePanel(UIManager::UIType::TASK, true);
}

Engine::SceneObject* TaskPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "TaskPanel", {UIStyle::kCardMaxWidth, 1040}, "Tasks", true);
    auto* panel = d.root->gameObject()->AddComponent<TaskPanel>();
    d.Wire(panel);
    d.close->onClick.AddListener([panel] { panel->CloseClick(); });
    const float width = UIStyle::kCardMaxWidth - 2 * UIStyle::kScreenPadding;

    // The balance, under the title.
    auto* counter = UIBadges::CoinCounter(d.body, false, "coinCounter");
    auto* crt = static_cast<RectTransform*>(counter->transform());
    crt->setAnchorMin({0.5f, 1});
    crt->setAnchorMax({0.5f, 1});
    crt->setPivot({0.5f, 1});
    crt->setAnchoredPosition({0, -UIStyle::Space::xs});
    panel->coinCounter = counter;
    // The counter's own label, so RefreshCoin writes the formatted figure into the pill that
    // SetAmount has just sized.
    panel->coinText = counter->amount;

    // Two tabs, the daily tasks first.
    const float tabsTop = 84;
    auto* tabBar =
        UIControls::TabBar(d.body, {"Daily", "Achievements"}, width, UIStyle::kTabBarHeight, "tabs");
    auto* trt = static_cast<RectTransform*>(tabBar->transform());
    trt->setAnchorMin({0.5f, 1});
    trt->setAnchorMax({0.5f, 1});
    trt->setPivot({0.5f, 1});
    trt->setAnchoredPosition({0, -tabsTop});
    // The bar must not select by itself: ShowType does it, so a click and a call from code take
    // the same path.
    tabBar->selectOnClick = false;
    // Button 0 becomes type 1, the daily tasks, and button 1 becomes type 0.
    tabBar->onTabClicked.AddListener([panel](int tab) { panel->ShowType(TypeOfTab(tab)); });
    panel->tabs = tabBar;
    panel->dailyBtn = tabBar->tabs[0];
    panel->achiveBtn = tabBar->tabs[1];
    panel->greenLine = tabBar->underline;
    // Hangs a dot on the tab's caption, or on the button itself if there is no caption. It starts
    // hidden until RefreshRedDots decides.
    auto dot = [&](int tab, const char* name) {
        Engine::Text* caption = tabBar->Caption(tab);
        auto parts =
            UIBadges::RedDot(caption ? caption->transform() : tabBar->tabs[tab]->transform(), 0, name);
        parts.root->setAnchoredPosition({UIStyle::kRedDotSize * 0.8f, -UIStyle::kRedDotSize * 0.05f});
        parts.root->gameObject()->SetActive(false);
        return parts.root->gameObject();
    };
    panel->daRed = dot(0, "daRed");
    panel->acRed = dot(1, "acRed");

    // The list fills the rest of the card.
    auto* area = UIKit::Stretch("listArea", d.body);
    area->setOffsetMin({0, 0});
    // The top edge lies below the tabs: 84 plus the tab bar's height plus a small gap.
    area->setOffsetMax({0, -(tabsTop + UIStyle::kTabBarHeight + UIStyle::Space::s)});
    panel->taskView = TaskListView::Create(area);
    return d.root->gameObject();
}

void TaskPanel::RegisterPreview() {
    ScreenPreviews::Register("TASK", [](Engine::App&) { ShowPreview(kDailyType); });
    ScreenPreviews::Register("TASK_ACHIEVEMENTS", [](Engine::App&) { ShowPreview(kAchievementType); });
}

TaskPanel* TaskPanel::ShowPreview(int type) {
    auto* panel = dynamic_cast<TaskPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::TASK, true));
    // The daily tab needs no second call, as the panel opens on it. The cast gives null if no task
    // panel came up.
    if (panel && type != kDailyType) panel->ShowType(type);
    return panel;
}

void TaskPanel::RegisterTemplate() {
    // The rows' template goes in along with the panel's, unless the list view has already
    // registered it.
    if (!Engine::Resources::HasTemplate(TaskItem::kTemplatePath)) TaskItem::RegisterTemplate();
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}
