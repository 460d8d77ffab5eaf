/*
 * Plays the coin effect as one tween sequence per coin, all built in a single call and then left
 * to the tween system. Each sequence pops its coin up, hops it and flies it along a curve; on
 * completion it destroys the coin, plays the sound and pulses the target. The sequences share an
 * arrival count and the caller's callback, so whichever coin lands last runs it.
 */
#include "Panel/CollectCoinsEff.h"

#include <memory>
#include <random>
#include <vector>

#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/RectTransform.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::Vector3;

namespace {

constexpr const char* kLog = "CollectCoinsEff";

std::mt19937& Random() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

// A whole number in [lo, hi], uniform.
int Draw(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(Random());
}

// Coins land 0.04 s apart but a pulse lasts 0.2 s, so the previous tween is killed first;
// otherwise several would set the scale at once.
void Pulse(Engine::Transform* t) {
    Engine::TweenManager::Kill(t);
    t->setLocalScale(
        {CollectCoinsEff::kPulseScale, CollectCoinsEff::kPulseScale, CollectCoinsEff::kPulseScale});
    Engine::Tween::DOScale(t, 1.0f, CollectCoinsEff::kPulseSeconds)
        ->SetEase(Engine::Ease::OutBack)
        ->SetUpdate(true);
}

}  // namespace

Vector3 CollectCoinsEff::LocalPositionIn(Engine::Transform* parent, Engine::Transform* target) {
    // A null on either side gives the parent's origin.
    if (!parent || !target) return {};
    if (auto* rt = dynamic_cast<Engine::RectTransform*>(target)) rt->ForceUpdateRectTransforms();
    if (auto* rt = dynamic_cast<Engine::RectTransform*>(parent)) rt->ForceUpdateRectTransforms();
    return parent->InverseTransformPoint(target->position());
}

void CollectCoinsEff::CollectCoin(Engine::Transform* parent, Vector3 starPos, Vector3 endPos,
                                  Engine::Transform* scaleObj, std::function<void()> actionEnd) {
    if (!parent) return;
    // The target may be destroyed while coins are in flight, so each arrival checks this reference
    // before pulsing.
    Engine::Ref<Engine::Transform> pulse(scaleObj);
    auto arrived = std::make_shared<int>(0);
    // Shared on the heap because the completions run long after this call has returned.
    auto done = std::make_shared<std::function<void()>>(std::move(actionEnd));
    for (int i = 0; i < kCoinCount; ++i) {
        const int r1 = Draw(-kSpreadX, kSpreadX - 1);
        const int r2 = Draw(-kSpreadY, kSpreadY - 1);
        Engine::SceneObject* coin = Engine::Resources::Instantiate(kCoinTemplate, parent);
        if (!coin) {
            Engine::Log::Error(kLog, "no coin template at ", kCoinTemplate);
            return;
        }
        Engine::Transform* t = coin->transform();
        const Vector3 p0{starPos.x + r1, starPos.y + r2, starPos.z};
        t->setLocalPosition(p0);
        // A coin stays invisible at zero scale while it waits for its turn.
        t->setLocalScale({0, 0, 0});

        // The curve's points are taken in the parent's space and flown in world space, all
        // three axes, so a coin may also travel toward or away from the camera.
        const Vector3 p1{endPos.x - 10, (endPos.y - p0.y) * 0.6f, endPos.z};
        const Vector3 p2{endPos.x - 10, (endPos.y - p0.y) * 0.9f, endPos.z};
        // Converted once, at the call: a parent that moves during the flight does not carry the
        // curve along.
        std::vector<Vector3> path = {parent->TransformPoint(p1), parent->TransformPoint(p2),
                                     parent->TransformPoint(endPos)};

        Engine::Ref<Engine::SceneObject> self(coin);
        auto seq = Engine::Tween::NewSequence();
        // Coin 3 waits until 0.06 s, pops until 0.26, hops until 0.46, waits until 0.52 and lands
        // at 0.92.
        seq->AppendInterval(i * kStagger);
        seq->Append(Engine::Tween::DOScale(t, 1.0f, kPopSeconds)->SetEase(Engine::Ease::OutBack));
        seq->Append(Engine::Tween::DOLocalMove(t, {p0.x, p0.y + kHopHeight, p0.z}, kHopSeconds)
                        ->SetEase(Engine::Ease::OutBack));
        seq->AppendInterval(i * kStagger);
        seq->Append(Engine::Tween::DOPath(t, std::move(path), kFlySeconds, Engine::PathType::CatmullRom, 10)
                        ->SetEase(Engine::Ease::InSine));
        seq->SetUpdate(true);
        seq->OnComplete([self, pulse, arrived, done] {
            if (self) Engine::Destroy(self.get());
            AudioManager::Instance()->PlaySound(MusicName::getgold);
            if (pulse) Pulse(pulse.get());
            // The count decides, not the coin's index, and an empty callback is skipped.
            if (++*arrived == kCoinCount && *done) (*done)();
        });
    }
}
