/*
 * Shows the landing sparks and the coin from queues of reusable objects. A call takes the first
 * live entry from the matching queue, or makes one from the template when none is left, places it
 * by the tile and hands the host a delayed callback that puts it back. An effect is out of its
 * queue while in use, so overlapping calls get different ones.
 */
#include "Run/RunEffectPools.h"

#include "Engine/Anim/Animator.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Records/Judgement.h"
#include "Run/Block.h"
#include "Sound/DelayToInvoke.h"

using Engine::Vector3;

void RunEffectPools::PlayTap(Engine::Component& host, Engine::Transform* parent, Block* tile, int judgement,
                             bool fever) {
    std::deque<Engine::Ref<Engine::ParticleSystem>>& queue = fever ? tapFeverQueue : tapQueue;
    Engine::Ref<Engine::ParticleSystem> fx;
    // An entry can test false by the time it is taken out; it is dropped here and the search goes
    // on.
    while (!queue.empty() && !fx) {
        fx = queue.front();
        queue.pop_front();
    }
    if (!fx) {
        Engine::SceneObject* o = Engine::Resources::Instantiate(fever ? tapFeverSystem : tapSystem, parent);
        if (o) fx = o->GetComponent<Engine::ParticleSystem>();
        if (!fx) {
            Engine::Log::Error("GameManager", "tap effect template missing");
            return;
        }
    }
    fx->transform()->setPosition(tile->transform()->position() - Vector3{0, 0.15f, 0});
    // A lesser landing outside a fever still takes an effect and returns it later, but does not
    // start it.
    if (judgement == Judgement::Perfect || fever) fx->Play();
    host.StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this, fx, fever] {
            if (!fx) return;
            (fever ? tapFeverQueue : tapQueue).push_back(fx);
        },
        2.0f));
}

void RunEffectPools::PlayCoin(Engine::Component& host, Engine::Transform* parent, Block* tile) {
    Engine::Ref<Engine::SceneObject> coin;
    while (!coinQueue.empty() && !coin) {
        coin = coinQueue.front();
        coinQueue.pop_front();
    }
    if (!coin) coin = Engine::Resources::Instantiate(coinGameObject, parent);
    if (!coin) {
        Engine::Log::Error("GameManager", "coin effect template missing");
        return;
    }
    coin->SetActive(true);
    coin->transform()->setPosition(tile->transform()->position() + Vector3{0, 0.4f, 0});
    if (auto* anim = coin->GetComponent<Engine::Animator>()) anim->Play("get_coins");
    // The callback uses this when it fires, so the pools must outlive the wait.
    host.StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this, coin] {
            if (coin) coinQueue.push_back(coin);
        },
        2.0f));
}
