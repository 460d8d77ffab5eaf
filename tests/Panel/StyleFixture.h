#pragma once
#include <algorithm>
#include <string>

#include "Art/GameArt.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Platform/Platform.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIStyle.h"
#include "Support/TestSupport.h"

namespace styletest {

// A headless screen of a chosen size with the style's canvas on it, the art registered, and
// helpers to find where an element lands on the screen and to tap it.
class StyleTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameArt::Register();
        canvasObject = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(canvasObject);
        canvas = canvasObject->transform();
        Resize(720, 1280);
    }

    void Resize(int w, int h) {
        platform().setScreenSize(w, h);
        Step(2);
    }

    // The element's rectangle in screen pixels (the canvas overlays the screen).
    static Engine::Rect OnScreen(const Engine::Transform* t) {
        Engine::Vector3 c[4];
        static_cast<const Engine::RectTransform*>(t)->GetWorldCorners(c);
        const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
        const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static Engine::Vector2 Centre(const Engine::Transform* t) {
        const Engine::Rect r = OnScreen(t);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    bool Inside(const Engine::Rect& r, float slack = 0.5f) {
        return r.x >= -slack && r.y >= -slack && r.x + r.width <= platform().screenWidth() + slack &&
               r.y + r.height <= platform().screenHeight() + slack;
    }
    // Canvas units per screen pixel inverted: screen pixels per canvas unit.
    float Scale() const { return canvasObject->GetComponent<Engine::Canvas>()->scaleFactor(); }

    void Press(Engine::Vector2 p) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerDown, p);
        Step(1);
    }
    void Move(Engine::Vector2 p) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerMove, p);
        Step(1);
    }
    void Release(Engine::Vector2 p) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerUp, p);
        Step(1);
    }
    void Tap(const Engine::Transform* t) {
        const Engine::Vector2 p = Centre(t);
        Press(p);
        Release(p);
    }

    Engine::SceneObject* canvasObject = nullptr;
    Engine::Transform* canvas = nullptr;
};

}  // namespace styletest
