#pragma once
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/SpriteRenderer.h"

// Squares drifting toward the camera along -z (local to the scrolling ground). One that passes z 10 jumps 100
// units back, transparent, and fades in over a second.
class SquareEffect : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::SpriteRenderer>> squareList;
    float moveSpeed = 5.0f;  // units per second

    void Update() override;
    void Step(float deltaTime);
};
