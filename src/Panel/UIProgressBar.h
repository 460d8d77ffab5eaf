#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class Image;
class RectTransform;
class Tweener;
}  // namespace Engine

// A progress bar: a pill track with a pill fill growing from the left (its right end stays
// round at every value), and, when given, a marker that rides on the fill's end (a percentage
// bubble). The chest form has `steps` equal parts with a tick between each, and lights the ticks
// the fill has passed.
class UIProgressBar : public Engine::Component {
public:
    Engine::Ref<Engine::RectTransform> track;
    Engine::Ref<Engine::RectTransform> fill;        // right edge at the value (anchor max x)
    Engine::Ref<Engine::RectTransform> marker;      // its anchors move to the value along the track
    std::vector<Engine::Ref<Engine::Image>> ticks;  // chest form: between the steps, left to right
    int steps = 0;                                  // 0: a plain bar
    bool markerFollows = true;
    float inset = 0;  // between the track's edge and the fill

    float value() const { return value_; }
    // 0..1; out-of-range and non-finite values are clamped.
    void setValue(float v);
    // The bar's width W (the marker sits at W x value).
    float width() const;
    // Tweens the value (scaled time unless the caller says otherwise on the tween).
    std::shared_ptr<Engine::Tweener> DOValue(float target, float seconds);

    // Keeps the fill's round end right when the bar's size changes.
    void LateUpdate() override;

private:
    void Redraw();
    float value_ = 0;
    float drawnWidth_ = -1;
};
