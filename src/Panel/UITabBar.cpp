/*
 * Connects the tabs' clicks to the selection and redraws the row when it changes. A click goes to
 * onTabClicked first and to Select second, so a listener that reads selected() during the event
 * still finds the previous index.
 */
#include "Panel/UITabBar.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIStyle.h"

void UITabBar::BindTabs() {
    for (size_t i = 0; i < tabs.size(); ++i) {
        MyButton* tab = tabs[i].get();
        // An empty slot is skipped but still counted, so the other tabs keep their positions in
        // the vector as indices.
        if (!tab) continue;
        Engine::Ref<UITabBar> self(this);
        const int index = static_cast<int>(i);
        tab->onClick.AddListener([self, index] {
            if (!self) return;
            self->onTabClicked.Invoke(index);
            if (self->selectOnClick) self->Select(index, true);
        });
    }
}

Engine::Text* UITabBar::Caption(int index) const {
    if (index < 0 || index >= static_cast<int>(tabs.size()) || !tabs[index]) return nullptr;
    Engine::Transform* t = tabs[index]->transform()->FindDeep("Text");
    return t ? t->gameObject()->GetComponent<Engine::Text>() : nullptr;
}

void UITabBar::Select(int index, bool animate) {
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    selected_ = index;
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
        if (Engine::Text* t = Caption(i)) t->setColor(i == index ? selectedColor : normalColor);
    Engine::RectTransform* line = underline.get();
    MyButton* tab = tabs[index].get();
    // The index and captions are already updated here, so a bar without an underline still
    // selects.
    if (!line || !tab) return;
    auto* tabRt = static_cast<Engine::RectTransform*>(tab->transform());
    line->setAnchoredPosition({tabRt->anchoredPosition().x, line->anchoredPosition().y});
    // A grow still running from an earlier selection would go on writing the scale set below.
    if (grow_) grow_->Kill();
    grow_.reset();
    if (!animate) {
        line->setLocalScale({1, 1, 1});
        return;
    }
    // Only the x scale starts at zero, so the line widens at full height.
    line->setLocalScale({0, 1, 1});
    grow_ = Engine::Tween::DOScale(line, {1, 1, 1}, UIStyle::kTabUnderlineSeconds)
                ->SetEase(Engine::Ease::OutBack)
                ->SetUpdate(true);
}
