/*
 * Spins a coin and detects its pickup by comparing world positions with the current ball each
 * frame, posting GetCoin before it destroys itself.
 */
#include "Run/ExtraCoin.h"

#include <cmath>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Tween/Tween.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Run/Ball.h"
#include "Run/GameManager.h"

void ExtraCoin::Start() {
    Engine::Destroy(gameObject(), EndlessWaitTime + 1.0f);
    Engine::Tween::DOLocalRotate(transform(), {0, 180, 0}, 2.0f)
        ->SetEase(Engine::Ease::Linear)
        ->SetLoops(-1)
        ->SetTarget(transform());
}

void ExtraCoin::Update() {
    GameManager* gm = GameManager::Instance();
    Ball* ball = gm ? gm->BallObj.get() : nullptr;
    if (!ball) return;
    Engine::Vector3 b = ball->transform()->position();
    Engine::Vector3 c = transform()->position();
    // Being past in z is not enough: with the coin at x 1.0, a ball at 1.05 takes it, one at 1.2
    // does not.
    if (b.z > c.z && std::fabs(b.x - c.x) < 0.1f) {
        GameSceneBus::PostNotification(GameSceneEvent::GetCoin, this);
        Engine::Destroy(gameObject());
    }
}
