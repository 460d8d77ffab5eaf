#include "Art/SceneFog.h"

#include "Engine/Render/RenderSettings.h"

void SceneFog::OnEnable() {
    owner_ = this;
    Engine::RenderSettings::fog = true;
    Engine::RenderSettings::fogStartDistance = startDistance;
    Engine::RenderSettings::fogEndDistance = endDistance;
    LateUpdate();
}

void SceneFog::LateUpdate() {
    if (!skyMaterial || owner_ != this) return;
    Engine::Color c = skyMaterial->color();
    Engine::RenderSettings::fogColor =
        Engine::Color{c.r * horizonShade, c.g * horizonShade, c.b * horizonShade, 1};
}

void SceneFog::OnDisable() {
    // A backdrop destroyed after the next one came in leaves that one's fog alone.
    if (owner_ != this) return;
    owner_ = nullptr;
    Engine::RenderSettings::fog = false;
}
