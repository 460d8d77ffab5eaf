/*
 * Every note trigger restarts a two-step scale tween from normal size, so a landing within 0.2 s
 * of the last cuts that pulse short instead of stacking on it.
 */
#include "Run/MusicFestEffect.h"

#include "Engine/Core/Transform.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Run/Block.h"

void MusicFestEffect::Awake() {
    NoteTriggerBus::AddListener(GameSceneEvent::NoteTrigger, Engine::Ref<Engine::Component>(this),
                                [this](Engine::Component*, Block* const&) { Pulse(); });
}

void MusicFestEffect::Pulse() {
    Engine::Transform* t = transform();
    t->setLocalScale(Engine::Vector3::one());
    Engine::TweenManager::Kill(t);
    auto seq = Engine::Tween::NewSequence();
    seq->Append(Engine::Tween::DOScale(t, Engine::Vector3{scaleVal, scaleVal, 1}, 0.1f)
                    ->SetEase(Engine::Ease::Linear));
    seq->Append(Engine::Tween::DOScale(t, Engine::Vector3::one(), 0.1f)->SetEase(Engine::Ease::Linear));
    // Ties the sequence to the transform, the key by which the next pulse's Kill finds it.
    seq->SetTarget(t);
}
