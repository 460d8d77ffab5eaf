/*
 * Keeps the switch's state and moves its visuals to match: a click flips the state through
 * setIsOn, which recolours the track and slides or places the knob.
 */
#include "Panel/UIToggle.h"

#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/MyButton.h"
#include "Panel/UIStyle.h"

UIToggle::UIToggle() : onColor(UIStyle::Palette::success), offColor(UIStyle::Palette::well) {}

void UIToggle::BindButton() {
    if (!button) return;
    Engine::Ref<UIToggle> self(this);
    button->onClick.AddListener([self] {
        if (!self) return;
        // The flip comes first, so the event carries the new value.
        self->setIsOn(!self->isOn_, true);
        self->onValueChanged.Invoke(self->isOn_);
    });
}

void UIToggle::setIsOn(bool on, bool animate) {
    isOn_ = on;
    if (Engine::Image* t = track.get()) t->setColor(on ? onColor : offColor);
    Engine::RectTransform* k = knob.get();
    if (!k) return;
    // A slide left running would pull the knob back towards its old end, even after an immediate
    // placement.
    if (slide_) slide_->Kill();
    slide_.reset();
    // With a knobTravel of 20, on rests at x = 20 and off at x = -20.
    const float x = on ? knobTravel : -knobTravel;
    if (!animate) {
        k->setAnchoredPosition({x, k->anchoredPosition().y});
        return;
    }
    Engine::Ref<Engine::RectTransform> knobRef(k);
    slide_ =
        Engine::Tween::To<float>([knobRef] { return knobRef ? knobRef->anchoredPosition().x : 0.0f; },
                                 [knobRef](float v) {
                                     // Only x is driven; y is read afresh at each step.
                                     if (knobRef)
                                         knobRef->setAnchoredPosition({v, knobRef->anchoredPosition().y});
                                 },
                                 x, UIStyle::kReleaseSeconds)
            ->SetTarget(k)
            ->SetEase(Engine::Ease::OutBack)
            ->SetUpdate(true);
}
