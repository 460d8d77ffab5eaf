#pragma once
#include <vector>

#include "Screens/LoopScrollContent.h"

class TaskData;
namespace Engine {
class RectTransform;
}

// The task list on the recycling list: the achievements (tab 0) or the daily tasks (tab 1), in
// the order the task manager keeps them.
class TaskListView : public LoopScrollContent {
public:
    std::vector<TaskData*> taskList;

    // 0 the achievements, 1 the daily tasks; any other value keeps the list shown. Lays out anew.
    void ReloadData(int type) override;
    void SetItemData(Engine::RectTransform* item, int index) override;

    // A scroll view filling `area` with a task list on its content.
    static TaskListView* Create(Engine::RectTransform* area);
};
