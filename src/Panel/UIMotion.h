#pragma once
#include <memory>
#include <vector>

#include "Engine/Math/Vector2.h"
#include "Panel/UIStyle.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
class Sequence;
class Transform;
class Tween;
class Tweener;
}  // namespace Engine

// The style's shared entrance and emphasis motions, so every screen moves the same way. Panels
// themselves open and close with UIBase's pop and fade; these are for what a screen shows on
// it. They run on real time (a paused run's menus still move) and die with their element.
class UIMotion {
public:
    // The list entrance: element k of `rows` starts `offset` units to the right of its place and
    // slides home over `seconds` with a springy ease, k x `stagger` seconds after the first.
    static std::vector<std::shared_ptr<Engine::Tweener>> StaggerIn(
        const std::vector<Engine::RectTransform*>& rows, float offset = UIStyle::kEntranceOffset,
        float seconds = UIStyle::kEntranceSeconds, float stagger = UIStyle::kEntranceStagger);
    // Moves an element from `from` (relative to its place) to its place.
    static std::shared_ptr<Engine::Tweener> SlideIn(Engine::RectTransform* rt, Engine::Vector2 from,
                                                    float seconds, float delay = 0);
    // Grows an element from nothing to its size with a springy ease, after `delay`.
    static std::shared_ptr<Engine::Tweener> PopIn(Engine::Transform* t, float delay = 0,
                                                  float seconds = 0.35f);
    // A figure or an icon that has just changed swells to UIStyle::kPopScale and settles.
    static std::shared_ptr<Engine::Sequence> Pop(Engine::Transform* t);
    // Fades a group in from clear.
    static std::shared_ptr<Engine::Tweener> FadeIn(Engine::CanvasGroup* group, float seconds,
                                                   float delay = 0);
    // A slow, endless swell for the one button a screen wants pressed.
    static std::shared_ptr<Engine::Tweener> Breathe(Engine::Transform* t, float scale = 1.04f,
                                                    float seconds = 0.9f);
};
