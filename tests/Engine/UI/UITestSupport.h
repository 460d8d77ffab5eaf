#pragma once
#include <string>

#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/RectTransform.h"
#include "Support/TestSupport.h"

namespace uitest {

// Headless app (540x960) with helpers to build interfaces and drive pointers.
class UITest : public rhtest::EngineTest {
protected:
    // A root overlay canvas; with a scaler at 720x1280 when asked.
    Engine::Canvas* MakeCanvas(const std::string& name = "Canvas", bool scaler = false) {
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>(name);
        auto* c = go->AddComponent<Engine::Canvas>();
        if (scaler) go->AddComponent<Engine::CanvasScaler>();
        Engine::Canvas::ForceUpdateCanvases();
        return c;
    }
    static Engine::RectTransform* Rt(Engine::Component* c) {
        return static_cast<Engine::RectTransform*>(c->transform());
    }
    // A rect transform with the given anchors, pivot, anchored position and size delta.
    Engine::RectTransform* MakeRect(const std::string& name, Engine::Transform* parent, Engine::Vector2 aMin,
                                    Engine::Vector2 aMax, Engine::Vector2 pivot, Engine::Vector2 pos,
                                    Engine::Vector2 size) {
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>(name, parent);
        auto* rt = static_cast<Engine::RectTransform*>(go->transform());
        rt->setAnchorMin(aMin);
        rt->setAnchorMax(aMax);
        rt->setPivot(pivot);
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(pos);
        return rt;
    }
    // A centred element of the given size at an anchored position.
    template <class T>
    T* Make(const std::string& name, Engine::Transform* parent, Engine::Vector2 pos, Engine::Vector2 size) {
        auto* rt = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return rt->gameObject()->AddComponent<T>();
    }

    void Down(Engine::Vector2 p, int id = 0) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerDown, p, id);
    }
    void Move(Engine::Vector2 p, int id = 0) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerMove, p, id);
    }
    void Up(Engine::Vector2 p, int id = 0) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerUp, p, id);
    }
};

}  // namespace uitest
