#pragma once
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/Math/Color.h"
#include "Engine/Render/Material.h"

// A dressing's fog: on while the backdrop lives, its colour taken from the sky material so it
// follows the colour schemes and the far track melts into the horizon.
class SceneFog : public Engine::Component {
public:
    std::shared_ptr<Engine::Material> skyMaterial;
    float horizonShade = 0.8f;  // fog = sky colour x this
    float startDistance = 18.0f;
    float endDistance = 80.0f;

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    static inline const SceneFog* owner_ = nullptr;  // the backdrop whose fog is on
};
