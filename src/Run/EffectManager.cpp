/*
 * Plays the run's particle bursts and recolours the scene to suit the current dressing. Callers
 * reach it through Instance, which creates the manager on demand, and Awake registers it as the
 * current one. InitSceneData has to record a dressing before SetDefaultColor or SwitchColor can
 * have an effect; both go through ApplyScheme and differ only in fade time. The bursts share a
 * lazy path through Burst, while the two judgement effects are made up front in Awake.
 */
#include "Run/EffectManager.h"

#include "Art/SoundBarList.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Run/GameManager.h"
#include "Run/GameResources.h"

namespace {
// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
Engine::Ref<EffectManager>& Current() {
    static Engine::Ref<EffectManager> current;
    return current;
}
}  // namespace

// Returns null when no manager is registered and there is no App to create one in, so callers must
// test the result.
EffectManager* EffectManager::Instance() {
    if (EffectManager* fx = Current().get()) return fx;
    if (!Engine::App::Exists()) return nullptr;
    Engine::SceneObject* o = Engine::SceneObject::Create("EffectManager");
    return o->AddComponent<EffectManager>();
}

void EffectManager::Awake() {
    Current() = this;
    if (!gameAsset) gameAsset = GameResources::Shared();
    // The judgement effects of this scene: perfect, then cool.
    for (const std::string& path : {gameAsset->perfectSystem, gameAsset->coolSystem}) {
        Engine::SceneObject* o = Engine::Resources::Instantiate(path, transform());
        Engine::ParticleSystem* ps = o ? o->GetComponent<Engine::ParticleSystem>() : nullptr;
        if (!ps) {
            Engine::Log::Warning("EffectManager", "judgement effect missing: ", path);
            // All or nothing: the list is indexed by judgement, so dropping just one entry would
            // shift the other into its place. An empty list makes PlayComboEffect return quietly.
            comboEffects.clear();
            break;
        }
        comboEffects.push_back(ps);
    }
}

// Clears the registration only if it still points here; a manager that has registered itself since
// must stay current.
void EffectManager::OnDestroy() {
    if (Current().raw() == this) Current().reset();
}

// Keeps its own copy, so later changes to the caller's asset object don't reach the schemes. The
// copy is static and outlives this manager.
void EffectManager::InitSceneData(const SceneAsset& asset) {
    sceneObj = std::make_shared<SceneAsset>(asset);
}

// The result points into sceneObj, so it must not be kept across another InitSceneData. Null means
// that no dressing is recorded or the index is out of range, and both cases are logged.
const SceneColor* EffectManager::Scheme(int currentColor) const {
    if (!sceneObj) {
        Engine::Log::Warning("EffectManager", "colour scheme ", currentColor,
                             " asked before a dressing was loaded");
        return nullptr;
    }
    if (currentColor < 0 || currentColor >= static_cast<int>(sceneObj->colorConfig.size())) {
        Engine::Log::Error("EffectManager", "dressing ", sceneObj->index, " has no colour scheme ",
                           currentColor);
        return nullptr;
    }
    return &sceneObj->colorConfig[static_cast<size_t>(currentColor)];
}

void EffectManager::ApplyScheme(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                                SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList,
                                float fadeTime) {
    // Recorded before the lookup, so defaultColorIndex reports the last request even when no such
    // scheme exists.
    defaultColorIndex_ = currentColor;
    const SceneColor* scheme = Scheme(currentColor);
    if (!scheme) return;
    // Each target either jumps or starts a linear tween tied to its owner's life.
    auto colorTo = [fadeTime](Engine::SpriteRenderer* sr, Engine::Color c) {
        if (fadeTime <= 0.0f) {
            sr->color = c;
            return;
        }
        // The sprite can be destroyed during the fade, so the callbacks hold a Ref and test it at
        // each use.
        Engine::Ref<Engine::SpriteRenderer> ref(sr);
        Engine::TweenManager::Kill(sr);  // a newer fade replaces one still running
        Engine::Tween::To<Engine::Color>([ref] { return ref ? ref->color : Engine::Color::white(); },
                                         [ref](Engine::Color v) {
                                             if (ref) ref->color = v;
                                         },
                                         c, fadeTime)
            ->SetEase(Engine::Ease::Linear)
            ->SetTarget(sr);
    };
    // The main list decides the count and the colours. Without it, or with it empty, the mirror
    // bars aren't coloured either.
    if (soundBarsList && !soundBarsList->soundBarObjs.empty()) {
        const int n = static_cast<int>(soundBarsList->soundBarObjs.size());
        // The gradient is sampled at (i + 1) / n: four bars read it at 0.25, 0.5, 0.75 and 1, so
        // the last bar gets the end colour and none gets the colour at 0.
        for (int i = 0; i < n; ++i) {
            Engine::Color c =
                scheme->soundBarGradient.Evaluate(static_cast<float>(i + 1) / static_cast<float>(n));
            for (SoundBarList* list : {soundBarsList, soundBarsMirrorList}) {
                // A shorter mirror list just runs out; mirror bars beyond the main list's length
                // are left as they are.
                if (!list || i >= static_cast<int>(list->soundBarObjs.size())) continue;
                SoundBarObj* bar = list->soundBarObjs[static_cast<size_t>(i)].get();
                if (bar && bar->Cube()) colorTo(bar->Cube(), c);
            }
        }
    }
    // The sprites all take the first colour of the scheme; further entries are not used here.
    if (!scheme->spriteRenderColors.empty())
        for (Engine::SpriteRenderer* sr : sprites)
            if (sr) colorTo(sr, scheme->spriteRenderColors[0].color);
    for (const auto& ms : scheme->materialStructs) {
        if (!ms.material) continue;
        if (fadeTime <= 0.0f) {
            ms.material->setColor(ms.color);
            continue;
        }
        // The callbacks share ownership of the material, so it stays alive through the fade even
        // if another dressing replaces sceneObj meanwhile.
        std::shared_ptr<Engine::Material> mat = ms.material;
        Engine::TweenManager::Kill(mat.get());
        Engine::Tween::To<Engine::Color>([mat] { return mat->color(); },
                                         [mat](Engine::Color v) { mat->setColor(v); }, ms.color, fadeTime)
            ->SetEase(Engine::Ease::Linear)
            ->SetTarget(mat.get());
    }
}

void EffectManager::SetDefaultColor(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                                    SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList) {
    ApplyScheme(currentColor, sprites, soundBarsList, soundBarsMirrorList, 0.0f);
}

void EffectManager::SwitchColor(const GameResources& resources, int currentColor,
                                const std::vector<Engine::SpriteRenderer*>& sprites,
                                SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList) {
    (void)resources;  // the schemes come from the dressing recorded by InitSceneData
    ApplyScheme(currentColor, sprites, soundBarsList, soundBarsMirrorList, lerpTime);
}

// Fills the slot on the first successful call and returns the same instance from then on. Returns
// null if the template can't be made or has no particle system, so callers test before playing.
Engine::ParticleSystem* EffectManager::Burst(Engine::Ref<Engine::ParticleSystem>& slot,
                                             const std::string& templatePath) {
    if (slot) return slot.get();
    Engine::SceneObject* o = Engine::Resources::Instantiate(templatePath);
    if (!o) {
        Engine::Log::Error("EffectManager", "burst template missing: ", templatePath);
        return nullptr;
    }
    slot = o->GetComponent<Engine::ParticleSystem>();
    if (!slot)
        Engine::Log::Error("EffectManager", "burst template without a particle system: ", templatePath);
    return slot.get();
}

// The index follows the judgement order, 0 for perfect and 1 for cool; a miss, 2, has no effect
// here and would only log a warning.
void EffectManager::PlayComboEffect(int index) {
    if (comboEffects.empty()) return;
    if (index < 0 || index >= static_cast<int>(comboEffects.size())) {
        Engine::Log::Warning("EffectManager", "no judgement effect ", index);
        return;
    }
    // Must stay ahead of Play: when the same judgement comes twice in a row, both calls act on the
    // same particle system.
    if (currentPlayEffect) currentPlayEffect->Simulate(0.0f);
    Engine::ParticleSystem* ps = comboEffects[static_cast<size_t>(index)].get();
    if (!ps) return;
    ps->Play();
    currentPlayEffect = ps;
}

// There is one instance for all stars, so a second pickup moves the burst that the first one
// started. The position is set before Play so that it starts at the new place.
void EffectManager::PlayStarEffect(Engine::Vector3 position) {
    const auto& assets = gameAsset ? gameAsset : GameResources::Shared();
    if (auto* ps = Burst(starParticleSystem, assets->starSystem)) {
        ps->transform()->setPosition(position);
        ps->Play();
    }
}

void EffectManager::PlayBrokenEffect(Engine::Vector3 position) {
    const auto& assets = gameAsset ? gameAsset : GameResources::Shared();
    if (auto* ps = Burst(brokenEffect, assets->brokenSystem)) {
        ps->transform()->setPosition(position);
        ps->Play();
    }
}

// Both bursts play wherever their templates put them, as no position is passed in. The second one
// depends on IsFullCombo at the time of the call.
void EffectManager::PlayClearEffect() {
    const auto& assets = gameAsset ? gameAsset : GameResources::Shared();
    if (auto* ps = Burst(clearSystem, assets->clearSystem)) ps->Play();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->IsFullCombo)
        if (auto* ps = Burst(allComboSystem, assets->allComboSystem)) ps->Play();
}

// Ball calls this for the plain ball as well as the kid, with a world position rather than a local
// one.
void EffectManager::PlayKidDeathEffect(Engine::Vector3 position) {
    const auto& assets = gameAsset ? gameAsset : GameResources::Shared();
    if (auto* ps = Burst(kidDeathEffect, assets->kidSystem)) {
        ps->transform()->setPosition(position);
        ps->Play();
    }
}
