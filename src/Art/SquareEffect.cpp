/*
 * Slides a list of sprites along local z and recycles them; Update only passes the frame time to
 * Step, which holds all the motion.
 */
#include "Art/SquareEffect.h"

#include <algorithm>

#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"

void SquareEffect::Update() {
    Step(Engine::Time::deltaTime);
}

void SquareEffect::Step(float deltaTime) {
    for (auto& ref : squareList) {
        Engine::SpriteRenderer* sprite = ref.get();
        if (!sprite) continue;
        if (sprite->color.a < 1.0f) sprite->color.a = std::min(1.0f, sprite->color.a + deltaTime);
        Engine::Transform* t = sprite->transform();
        Engine::Vector3 p = t->localPosition();
        p.z -= deltaTime * moveSpeed;
        if (p.z <= 10.0f) {
            sprite->color = Engine::Color{1, 1, 1, 0};
            // Adding 100 rather than setting a fixed z keeps the spacing: 9.9 becomes 109.9.
            p.z += 100.0f;
        }
        t->setLocalPosition(p);
    }
}
