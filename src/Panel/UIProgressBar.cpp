/*
 * Shows a value from 0 to 1 by moving the anchors of the fill and marker and colouring the ticks.
 * Every change of value, tweened or direct, goes through setValue into Redraw. LateUpdate redraws
 * when the track's width has changed, because the fill's minimum width is worked out in units and
 * not as a share of the track.
 */
#include "Panel/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/SceneObject.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIStyle.h"

float UIProgressBar::width() const {
    return track ? track->rect().width : 0.0f;
}

void UIProgressBar::setValue(float v) {
    // Infinity counts as 0 too, not as a full bar.
    value_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    Redraw();
}

void UIProgressBar::LateUpdate() {
    if (width() != drawnWidth_) Redraw();
}

void UIProgressBar::Redraw() {
    const float w = width();
    drawnWidth_ = w;
    if (Engine::RectTransform* f = fill.get()) {
        // Never narrower than it is high: a short fill is a dot, not a squashed sliver.
        const float h = track ? track->rect().height - 2 * inset : 0.0f;
        // What the fill lacks to be as wide as it is high. A track of 200 x 26 with inset 3 at
        // value 0.05 gives h = 20 and a fill of 10 - 6 = 4, so extra is 16.
        const float extra = std::max(0.0f, h - (w * value_ - 2 * inset));
        f->setAnchorMin({0, 0});
        f->setAnchorMax({value_, 1});
        f->setOffsetMin({inset, inset});
        f->setOffsetMax({-inset + extra, -inset});
        // An empty bar shows no fill at all.
        f->gameObject()->SetActive(value_ > 0);
    }
    if (Engine::RectTransform* m = marker.get(); m && markerFollows) {
        m->setAnchorMin({value_, m->anchorMin().y});
        m->setAnchorMax({value_, m->anchorMax().y});
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
        Engine::Image* t = ticks[i].get();
        if (!t || steps <= 0) continue;
        // Tick i stands at the end of part i + 1: with 4 steps the ticks are at 0.25, 0.5 and
        // 0.75.
        const float at = static_cast<float>(i + 1) / static_cast<float>(steps);
        // The small margin lights a tick when rounding leaves the value just short of it.
        t->setColor(value_ + 1e-4f >= at ? UIStyle::Palette::textPrimary : Engine::Color{1, 1, 1, 0.28f});
    }
}

std::shared_ptr<Engine::Tweener> UIProgressBar::DOValue(float target, float seconds) {
    Engine::Ref<UIProgressBar> self(this);
    return Engine::Tween::To<float>([self] { return self ? self->value_ : 0.0f; },
                                    [self](float v) {
                                        if (self) self->setValue(v);
                                    },
                                    target, seconds)
        ->SetTarget(this);
}
