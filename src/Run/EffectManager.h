#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SpriteRenderer.h"

class GameResources;
class SoundBarList;

// The run's one-shot bursts and scene colours. Each burst is one instance, made from the asset
// table on first use and replayed after that.
class EffectManager : public Engine::Component {
public:
    // The manager of the current scene, created on a new object of that name when there is none.
    static EffectManager* Instance();

    void Awake() override;
    void OnDestroy() override;

    // The asset table the bursts are made from.
    static inline std::shared_ptr<GameResources> gameAsset;

    Engine::Ref<Engine::ParticleSystem> kidDeathEffect;

    // The ball's death burst at a world position.
    void PlayKidDeathEffect(Engine::Vector3 position);

    // Shows colour scheme `currentColor` (colour + 3 x texture set) at once. The schemes belong
    // to the dressings; until one is loaded this only records the scheme asked for.
    void SetDefaultColor(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                         SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList);
    int defaultColorIndex() const { return defaultColorIndex_; }

private:
    int defaultColorIndex_ = -1;
};
