#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {
class RectTransform;
class Text;
class Tween;
}  // namespace Engine
class MyButton;

// A row of tabs with an underline under the chosen one. A tap on a tab tells `onTabClicked`
// (and, with `selectOnClick`, selects it); Select redraws: the chosen tab's caption in
// `selectedColor`, the others in `normalColor`, and the underline moves under the chosen tab and
// grows in from nothing with a springy ease.
class UITabBar : public Engine::Component {
public:
    std::vector<Engine::Ref<MyButton>> tabs;  // each with a child text "Text"
    Engine::Ref<Engine::RectTransform> underline;
    Engine::Color selectedColor = Engine::Color::FromBytes(255, 255, 255);
    Engine::Color normalColor = Engine::Color::FromBytes(120, 120, 120);
    bool selectOnClick = true;
    Engine::UIEvent<int> onTabClicked;

    // Binds the tabs' clicks; the builder calls it once the tabs are in place.
    void BindTabs();
    void Select(int index, bool animate = true);
    int selected() const { return selected_; }
    Engine::Text* Caption(int index) const;

private:
    int selected_ = -1;
    std::shared_ptr<Engine::Tween> grow_;
};
