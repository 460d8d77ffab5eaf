#pragma once
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/Renderer.h"

// The ground node travels with the camera, so what sits on it would look still. This keeps the
// floor texture and the side decorations moving past: the floor's texture offset follows the
// node's world z, and each decoration child stays put in the world and jumps `span` ahead once
// it is behind the camera.
class DressingScroller : public Engine::Component {
public:
    Engine::Ref<Engine::Renderer> floor;
    float floorTileLength = 4.0f;  // world units one texture repeat covers along z
    float span = 80.0f;            // depth of the decoration belt
    float behind = -6.0f;          // local z at which a decoration wraps ahead

    void Start() override;
    void LateUpdate() override;

private:
    float lastZ_ = 0.0f;
};
