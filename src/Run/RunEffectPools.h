#pragma once
#include <deque>
#include <string>

#include "Engine/Core/Ref.h"

class Block;
namespace Engine {
class Component;
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace Engine

// The landing sparks and the fever coin, made from their templates on first need and reused: an
// effect goes back to its queue two seconds after it played.
class RunEffectPools {
public:
    static constexpr int kEffectQueueCapacity = 16;

    std::string tapSystem;  // templates of the landing sparks (outside and inside a fever) and the coin
    std::string tapFeverSystem;
    std::string coinGameObject;
    std::deque<Engine::Ref<Engine::ParticleSystem>> tapQueue;
    std::deque<Engine::Ref<Engine::ParticleSystem>> tapFeverQueue;
    std::deque<Engine::Ref<Engine::SceneObject>> coinQueue;

    // Sparks under the landed tile; they play on a perfect landing or in a fever. New effects go
    // under `parent`; the return to the queue runs on `host`.
    void PlayTap(Engine::Component& host, Engine::Transform* parent, Block* tile, int judgement, bool fever);
    // The coin rising over the tile in a fever.
    void PlayCoin(Engine::Component& host, Engine::Transform* parent, Block* tile);
};
