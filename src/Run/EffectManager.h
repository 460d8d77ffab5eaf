#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Art/SceneAsset.h"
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

    // The asset table the bursts are made from, and the dressing in use.
    static inline std::shared_ptr<GameResources> gameAsset;
    static inline std::shared_ptr<SceneAsset> sceneObj;

    // Judgement effects by result (0 perfect, 1 cool), when the scene has them.
    std::vector<Engine::Ref<Engine::ParticleSystem>> comboEffects;
    Engine::Ref<Engine::ParticleSystem> currentPlayEffect;
    Engine::Ref<Engine::ParticleSystem> starParticleSystem;
    Engine::Ref<Engine::ParticleSystem> clearSystem;
    Engine::Ref<Engine::ParticleSystem> allComboSystem;
    Engine::Ref<Engine::ParticleSystem> brokenEffect;
    Engine::Ref<Engine::ParticleSystem> kidDeathEffect;
    float lerpTime = 2.0f;  // colour cross-fade, seconds

    // Records the dressing whose colour schemes the colour calls use.
    void InitSceneData(const SceneAsset& asset);

    // Shows colour scheme `currentColor` (colour + 3 x texture set) at once.
    void SetDefaultColor(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                         SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList);
    // Cross-fades to colour scheme `currentColor` over lerpTime, linearly.
    void SwitchColor(const GameResources& resources, int currentColor,
                     const std::vector<Engine::SpriteRenderer*>& sprites, SoundBarList* soundBarsList,
                     SoundBarList* soundBarsMirrorList);
    // The scheme asked for last (-1 before any).
    int defaultColorIndex() const { return defaultColorIndex_; }

    void PlayComboEffect(int index);
    void PlayStarEffect(Engine::Vector3 position);
    void PlayBrokenEffect(Engine::Vector3 position);
    // The end-of-run burst, and the all-perfect one when the run is still full-combo.
    void PlayClearEffect();
    // The ball's death burst at a world position.
    void PlayKidDeathEffect(Engine::Vector3 position);

private:
    const SceneColor* Scheme(int currentColor) const;
    void ApplyScheme(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                     SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList, float fadeTime);
    Engine::ParticleSystem* Burst(Engine::Ref<Engine::ParticleSystem>& slot, const std::string& templatePath);

    int defaultColorIndex_ = -1;
};
