#pragma once
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {
class Image;
class RectTransform;
class Tween;
}  // namespace Engine
class MyButton;

// An on/off switch: a pill track that lights up when on and a knob that slides to the lit end.
// A tap flips it and tells `onValueChanged`; setIsOn from code tells no one.
class UIToggle : public Engine::Component {
public:
    Engine::Ref<MyButton> button;
    Engine::Ref<Engine::Image> track;
    Engine::Ref<Engine::RectTransform> knob;
    Engine::Color onColor;
    Engine::Color offColor;
    float knobTravel = 0;  // the knob's distance from the centre at either end
    Engine::UIEvent<bool> onValueChanged;

    UIToggle();
    // Binds the button; the builder calls it once the parts are in place.
    void BindButton();
    bool isOn() const { return isOn_; }
    void setIsOn(bool on, bool animate = false);

private:
    bool isOn_ = false;
    std::shared_ptr<Engine::Tween> slide_;
};
