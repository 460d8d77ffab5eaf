#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Vector2.h"

// A click burst wherever the player touches while no run is playing (menus over the game scene).
class TouchEffect : public Engine::Component {
public:
    static constexpr const char* kClickTemplate = "Prefabs/FX_click";

    bool onTouchEff = true;
    Engine::Ref<Engine::SceneObject> touchEff;

    void Start() override;
    void Update() override;
    // Shows the burst at a screen point, when the run allows it; true when shown.
    bool ShowAt(Engine::Vector2 screenPoint);
};
