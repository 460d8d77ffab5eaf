#include "Screens/TaskListView.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Panel/UIKit.h"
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
    if (taskList.empty() || !item || index < 0 || index >= static_cast<int>(taskList.size())) return;
    if (auto* row = item->gameObject()->GetComponent<TaskItem>())
        row->InitData(taskList[static_cast<size_t>(index)], index);
}

TaskListView* TaskListView::Create(RectTransform* area) {
    auto* view = UIKit::Stretch("scrollView", area);
    view->gameObject()->AddComponent<Engine::Image>()->setColor(Engine::Color::clear());
    view->gameObject()->AddComponent<Engine::RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<Engine::ScrollRect>();
    scroll->horizontal = false;
    auto* content = UIKit::Node("Content", view, {0.5f, 1.0f}, {}, {0, 0});
    content->setAnchorMin({0.0f, 1.0f});
    content->setAnchorMax({1.0f, 1.0f});
    content->setPivot({0.5f, 1.0f});
    content->setSizeDelta({0.0f, 0.0f});
    content->setAnchoredPosition({0.0f, 0.0f});
    scroll->setContent(content);
    scroll->setViewport(view);
    auto* list = content->gameObject()->AddComponent<TaskListView>();
    list->itemPrefab = TaskItem::kTemplatePath;
    list->scrollView = view;
    list->scrollRect = scroll;
    list->itemSizeDelta = {0.0f, TaskItem::kRowHeight};
    if (!Engine::Resources::HasTemplate(TaskItem::kTemplatePath)) TaskItem::RegisterTemplate();
    return list;
}
