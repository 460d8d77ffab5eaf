/*
 * Starts the tweens that bring elements onto a screen or draw the eye to them. The entrances put
 * the element in its start state at once, before the delay runs, so it waits out of place, shrunk
 * or clear until its tween begins. StaggerIn is SlideIn repeated over a list with growing delays.
 * The caller gets the tween back and may ignore it or add to it; a null element gives a null
 * result.
 */
#include "Panel/UIMotion.h"

#include "Engine/Core/Transform.h"
#include "Engine/Tween/Sequence.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/RectTransform.h"

using Engine::Ease;
using Engine::Tween;
using Engine::Vector2;

std::shared_ptr<Engine::Tweener> UIMotion::SlideIn(Engine::RectTransform* rt, Vector2 from, float seconds,
                                                   float delay) {
    if (!rt) return nullptr;
    // Home is wherever the element stands now, so a slide still under way has to be ended first,
    // as StaggerIn does, or the element would settle off its place.
    const Vector2 home = rt->anchoredPosition();
    rt->setAnchoredPosition({home.x + from.x, home.y + from.y});
    Engine::Ref<Engine::RectTransform> ref(rt);
    return Tween::To<Vector2>([ref] { return ref ? ref->anchoredPosition() : Vector2{}; },
                              [ref](Vector2 v) {
                                  if (ref) ref->setAnchoredPosition(v);
                              },
                              home, seconds)
        ->SetTarget(rt)
        ->SetDelay(delay)
        ->SetEase(Ease::OutBack)
        ->SetUpdate(true);
}

std::vector<std::shared_ptr<Engine::Tweener>> UIMotion::StaggerIn(
    const std::vector<Engine::RectTransform*>& rows, float offset, float seconds, float stagger) {
    std::vector<std::shared_ptr<Engine::Tweener>> tweens;
    int k = 0;
    for (Engine::RectTransform* rt : rows) {
        if (!rt) continue;
        // A row still sliding from an earlier entrance starts again from its place.
        Engine::TweenManager::Kill(rt, true);
        tweens.push_back(SlideIn(rt, {offset, 0}, seconds, k * stagger));
        // Only rows that exist are counted, so a null one leaves no pause: with a stagger of 0.1
        // and the second of three rows null, the others start at 0 and 0.1 seconds.
        ++k;
    }
    return tweens;
}

std::shared_ptr<Engine::Tweener> UIMotion::PopIn(Engine::Transform* t, float delay, float seconds) {
    if (!t) return nullptr;
    t->setLocalScale({0, 0, 0});
    // The end scale is 1, whatever scale the element had before the call.
    return Tween::DOScale(t, 1.0f, seconds)->SetDelay(delay)->SetEase(Ease::OutBack)->SetUpdate(true);
}

std::shared_ptr<Engine::Sequence> UIMotion::Pop(Engine::Transform* t) {
    if (!t) return nullptr;
    Engine::TweenManager::Kill(t);
    // Back to full size first, so that a second change during a pop swells from 1 and not from a
    // half-grown scale.
    t->setLocalScale({1, 1, 1});
    auto seq = Tween::NewSequence();
    seq->Append(Tween::DOScale(t, UIStyle::kPopScale, UIStyle::kPopSeconds)->SetEase(Ease::OutBack));
    seq->Append(Tween::DOScale(t, 1.0f, UIStyle::kPopSeconds));
    seq->SetTarget(t)->SetUpdate(true);
    return seq;
}

std::shared_ptr<Engine::Tweener> UIMotion::FadeIn(Engine::CanvasGroup* group, float seconds, float delay) {
    if (!group) return nullptr;
    group->setAlpha(0);
    return Tween::DOFade(group, 1, seconds)->SetDelay(delay)->SetUpdate(true);
}

std::shared_ptr<Engine::Tweener> UIMotion::Breathe(Engine::Transform* t, float scale, float seconds) {
    if (!t) return nullptr;
    // Yoyo plays every second loop backwards, so one swell and return takes twice the given
    // seconds: 1.8 at the default 0.9.
    return Tween::DOScale(t, scale, seconds)
        ->SetEase(Ease::InOutSine)
        ->SetLoops(-1, Engine::LoopType::Yoyo)
        ->SetUpdate(true);
}
