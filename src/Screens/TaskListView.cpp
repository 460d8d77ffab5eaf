/*
 * Supplies the recycling list with tasks: ReloadData takes over a tab's list and lays it out, and
 * SetItemData binds a row object to the entry at its index. The vector holds plain pointers to
 * tasks that live elsewhere.
 */
#include "Screens/TaskListView.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Profile/TaskManager.h"
#include "Screens/TaskItem.h"

using Engine::RectTransform;

void TaskListView::ReloadData(int type) {
    if (TaskManager* tasks = TaskManager::Instance())
        if (const auto* list = tasks->TaskListForTab(type)) taskList = *list;
    listCount = static_cast<int>(taskList.size());
    InitView();
}

void TaskListView::SetItemData(RectTransform* item, int index) {
    // An index outside the list leaves the row as it is.
    if (taskList.empty() || !item || index < 0 || index >= static_cast<int>(taskList.size())) return;
    if (auto* row = item->gameObject()->GetComponent<TaskItem>())
        row->InitData(taskList[static_cast<size_t>(index)], index);
}

TaskListView* TaskListView::Create(RectTransform* area) {
    const auto parts = MakeScrollArea(area);
    auto* list = parts.content->gameObject()->AddComponent<TaskListView>();
    list->Attach(parts, TaskItem::kTemplatePath, TaskItem::kRowHeight);
    // Registered only if absent, because the task panel registers the same row template.
    if (!Engine::Resources::HasTemplate(TaskItem::kTemplatePath)) TaskItem::RegisterTemplate();
    return list;
}
