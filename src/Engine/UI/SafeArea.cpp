/*
 * Keeps an element on the screen's safe area by writing that area into its anchors as canvas
 * fractions. Enabling registers it with the UI system and disabling unregisters it; Apply does the
 * fitting and writes only values that differ.
 */
#include "Engine/UI/SafeArea.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Math/Mathf.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UISystem.h"

namespace Engine {

void SafeArea::OnEnable() {
    App::Current().GetSystem<UISystem>().RegisterSafeArea(this);
    registered_ = true;
}

void SafeArea::OnDisable() {
    // The flag makes the repeated call from OnDestroy harmless, and the app may already be gone by
    // then.
    if (registered_ && App::Exists())
        if (auto* ui = App::Current().FindSystem<UISystem>()) ui->UnregisterSafeArea(this);
    registered_ = false;
}

void SafeArea::OnDestroy() {
    OnDisable();
}

void SafeArea::Apply() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    Rect px = canvas ? canvas->rootCanvas()->pixelRect()
                     : Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (px.width <= 0 || px.height <= 0) return;
    Screen::SafeArea sa = Screen::safeArea();
    // On a canvas 1000 pixels wide, a safe area from 50 with width 900 gives anchors 0.05 and
    // 0.95.
    Vector2 mn{Mathf::Clamp01((sa.x - px.x) / px.width), Mathf::Clamp01((sa.y - px.y) / px.height)};
    Vector2 mx{Mathf::Clamp01((sa.x + sa.width - px.x) / px.width),
               Mathf::Clamp01((sa.y + sa.height - px.y) / px.height)};
    if (mx.x < mn.x) mx.x = mn.x;
    if (mx.y < mn.y) mx.y = mn.y;
    if (rt->anchorMin() != mn) rt->setAnchorMin(mn);
    if (rt->anchorMax() != mx) rt->setAnchorMax(mx);
    if (rt->offsetMin() != Vector2::zero()) rt->setOffsetMin(Vector2::zero());
    if (rt->offsetMax() != Vector2::zero()) rt->setOffsetMax(Vector2::zero());
}

}  // namespace Engine
