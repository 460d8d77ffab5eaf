#include "Run/EffectManager.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Resources/Resources.h"
#include "Run/GameResources.h"

namespace {
Engine::Ref<EffectManager>& Current() {
    static Engine::Ref<EffectManager> current;
    return current;
}
}  // namespace

EffectManager* EffectManager::Instance() {
    if (EffectManager* fx = Current().get()) return fx;
    if (!Engine::App::Exists()) return nullptr;
    Engine::SceneObject* o = Engine::SceneObject::Create("EffectManager");
    return o->AddComponent<EffectManager>();
}

void EffectManager::Awake() {
    Current() = this;
    if (!gameAsset) gameAsset = GameResources::Shared();
}

void EffectManager::OnDestroy() {
    if (Current().raw() == this) Current().reset();
}

void EffectManager::PlayKidDeathEffect(Engine::Vector3 position) {
    if (!kidDeathEffect) {
        const auto& assets = gameAsset ? gameAsset : GameResources::Shared();
        Engine::SceneObject* o = Engine::Resources::Instantiate(assets->kidSystem);
        if (!o) {
            Engine::Log::Error("EffectManager", "death burst template missing: ", assets->kidSystem);
            return;
        }
        kidDeathEffect = o->GetComponent<Engine::ParticleSystem>();
        if (!kidDeathEffect) return;
    }
    kidDeathEffect->transform()->setPosition(position);
    kidDeathEffect->Play();
}

void EffectManager::SetDefaultColor(int currentColor, const std::vector<Engine::SpriteRenderer*>& sprites,
                                    SoundBarList* soundBarsList, SoundBarList* soundBarsMirrorList) {
    (void)sprites;
    (void)soundBarsList;
    (void)soundBarsMirrorList;
    defaultColorIndex_ = currentColor;
}
