/*
 * Keeps a cursor in units down from the parent's top. Next, Place and Skip each move it on by a
 * height plus the gap, so the order of calls is the order on screen.
 */
#include "Panel/UIStack.h"

#include "Engine/UI/RectTransform.h"
#include "Panel/UIKit.h"

UIStack::UIStack(Engine::Transform* parent, float top, float gap, float side)
    : parent_(parent), cursor_(top), gap_(gap), side_(side) {}

Engine::RectTransform* UIStack::Next(const std::string& name, float height) {
    auto* rt = UIKit::TopStrip(name, parent_, height, cursor_, side_);
    cursor_ += height + gap_;
    placed_ = true;
    return rt;
}

void UIStack::Place(Engine::RectTransform* rt, float height, float x) {
    if (!rt) return;
    if (height <= 0) height = rt->sizeDelta().y;
    const Engine::Vector2 pivot = rt->pivot();
    rt->setAnchorMin({0.5f, 1});
    rt->setAnchorMax({0.5f, 1});
    // The element's pivot goes where its centre belongs.
    const Engine::Vector2 size = rt->sizeDelta();
    // Y grows upwards, hence the minus. With the cursor at 100, a height of 40 and a pivot y of 1,
    // this gives -100 - 20 + 20 = -100.
    rt->setAnchoredPosition(
        {x + (pivot.x - 0.5f) * size.x, -cursor_ - height / 2 + (pivot.y - 0.5f) * size.y});
    cursor_ += height + gap_;
    placed_ = true;
}

void UIStack::Skip(float height) {
    cursor_ += height + gap_;
    placed_ = true;
}
