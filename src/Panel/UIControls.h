#pragma once
#include <string>
#include <vector>

#include "Engine/Math/Color.h"
#include "Panel/UIStyle.h"

namespace Engine {
class Image;
class RectTransform;
class Transform;
}  // namespace Engine
class UIProgressBar;
class UISlider;
class UITabBar;
class UIToggle;

// Builders of the interface's controls in the game's style. Each returns the control's component
// with its parts wired; the element is the component's object, centred on its parent until the
// caller places it.
class UIControls {
public:
    // Tabs side by side over `width`, `height` high, each a MyButton with a child text "Text";
    // the underline (the bar's child "underline") sits under the chosen one. No tab is chosen
    // until the caller selects one.
    static UITabBar* TabBar(Engine::Transform* parent, const std::vector<std::string>& captions, float width,
                            float height = UIStyle::kTabBarHeight, const std::string& name = "tabBar");
    // A slider `width` wide: a thin well, a cyan fill and a white knob, with a touch area the
    // full height of UIStyle::kSliderHeight.
    static UISlider* Slider(Engine::Transform* parent, float width, const std::string& name = "slider",
                            Engine::Color fill = UIStyle::Palette::accent);
    // An on/off switch, UIStyle::kToggleSize.
    static UIToggle* Toggle(Engine::Transform* parent, const std::string& name = "toggle");
    // A progress bar `width` wide: a dark well with a fill in `fill`.
    static UIProgressBar* ProgressBar(Engine::Transform* parent, float width,
                                      float height = UIStyle::kProgressHeight,
                                      Engine::Color fill = UIStyle::Palette::accent,
                                      const std::string& name = "progress");
    // The chest form: four steps with a tick between each, the chest at the bar's right end and
    // a percentage bubble riding on the fill's end (the bar's `marker`, with a child text "Text").
    static UIProgressBar* ChestBar(Engine::Transform* parent, float width,
                                   const std::string& name = "chestBar");
    // A countdown ring: a faint ring with a bright one over it that empties clockwise from the
    // top as its fill amount falls (set Image::setFillAmount).
    static Engine::Image* CountdownRing(Engine::Transform* parent, float diameter, float thickness = 12,
                                        Engine::Color colour = UIStyle::Palette::accent,
                                        const std::string& name = "ring");
    // The loading spinner, turning for as long as it is shown.
    static Engine::Image* Spinner(Engine::Transform* parent, float size = 64,
                                  Engine::Color colour = UIStyle::Palette::textPrimary,
                                  const std::string& name = "loadingIcon");
};
