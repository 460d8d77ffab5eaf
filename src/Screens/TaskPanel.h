#pragma once
#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

class MyButton;
class TaskListView;
class UICoinCounter;
class UITabBar;
namespace Engine {
class RectTransform;
class SceneObject;
class Text;
class Transform;
}  // namespace Engine

// The task panel (panel TASK): the daily tasks and the achievements on two tabs with their red
// dots, the coin balance, and the list of tasks with their claim buttons. Opens on the daily tab
// with unclaimed tasks first.
class TaskPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/TaskPanel";
    static constexpr int kAchievementType = 0;
    static constexpr int kDailyType = 1;

    // Set by the template.
    Engine::Ref<MyButton> achiveBtn;
    Engine::Ref<MyButton> dailyBtn;
    Engine::Ref<Engine::RectTransform> greenLine;
    Engine::Ref<TaskListView> taskView;
    Engine::Ref<Engine::SceneObject> acRed;
    Engine::Ref<Engine::SceneObject> daRed;
    Engine::Ref<Engine::Text> coinText;
    Engine::Ref<UITabBar> tabs;              // the two tab buttons with the underline
    Engine::Ref<UICoinCounter> coinCounter;  // coinText's pill

    void Start() override;
    void RefreshUI() override;
    // The tab buttons: 0 achievements, 1 daily; any other value only plays the tap.
    void ShowType(int type);
    void RefreshCoin();
    void CloseClick();
    void RefreshRedDots();
    // The type a tab button stands for, and the tab of a type.
    static int TypeOfTab(int tab) { return tab == 0 ? kDailyType : kAchievementType; }
    static int TabOfType(int type) { return type == kDailyType ? 0 : 1; }

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // Opens the panel as the main menu does, then shows the tab of `type`.
    static TaskPanel* ShowPreview(int type);
    // `--show TASK` (the daily tab, as it opens) and `--show TASK_ACHIEVEMENTS`.
    static void RegisterPreview();
};
