#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Math/Color.h"

namespace Engine {

enum class LightType { Directional };

// A directional light shining along its object's forward axis. The lit shader uses the
// brightest enabled one.
class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool registered_ = false;
    friend class RenderSystem;
};

}  // namespace Engine
