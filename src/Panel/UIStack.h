#pragma once
#include <string>

#include "Panel/UIStyle.h"

namespace Engine {
class RectTransform;
class Transform;
}  // namespace Engine

// Lays elements out top-down in a parent while a template is built: each one goes `gap` below the
// last, anchored to the parent's top, so a column of sections reads as a list of heights.
//
//   UIStack stack(screen.column, UIStyle::kHeaderHeight + UIStyle::Space::l);
//   auto* tabs = stack.Next("tabs", UIStyle::kTabBarHeight);      // a full-width strip
//   stack.Place(UIButtons::Primary(screen.column, "Play").root);   // an element, centred
class UIStack {
public:
    explicit UIStack(Engine::Transform* parent, float top = 0, float gap = UIStyle::Space::m, float side = 0);

    // A strip the parent's width less `side` on each end, `height` high, below the last.
    Engine::RectTransform* Next(const std::string& name, float height);
    // Moves `rt` (made elsewhere, any width) below the last, centred across, `x` off centre;
    // it takes its own height unless `height` is given.
    void Place(Engine::RectTransform* rt, float height = 0, float x = 0);
    // Leaves `height` empty (plus the gap).
    void Skip(float height);
    // From the parent's top to the bottom of the last element.
    float used() const { return cursor_ - (placed_ ? gap_ : 0); }

private:
    Engine::Transform* parent_;
    float cursor_;
    float gap_;
    float side_;
    bool placed_ = false;
};
