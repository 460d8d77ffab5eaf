/*
 * Swaps the backdrop of a run and gathers the state the run reads from it. Both load calls clear
 * the old dressing first, then pass an index to InitSceneData, which finds the asset row,
 * instantiates the backdrop and takes templates, colours and child nodes from the two. Child nodes
 * are looked up by name and may be absent, so users of those references have to expect null.
 */
#include "Run/SceneDressing.h"

#include "Art/SoundBarList.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Run/EffectManager.h"
#include "Run/GameQuality.h"
#include "Run/GameResources.h"
#include "Run/RunRandom.h"

int SceneDressing::LoadSceneObj(int index) {
    (void)index;  // every run gets a dressing at random
    const int drawn = RunRandom::Range(0, SceneArtwork::kDressings);
    // The log counts from 1, while the index returned and the one passed to InitSceneData count
    // from 0.
    Engine::Log::Debug("SceneDressing", "dressing ", drawn + 1, " of ", SceneArtwork::kDressings);
    isCanRoll = false;
    DestroyScene();
    return InitSceneData(drawn) ? drawn : -1;
}

int SceneDressing::LoadSceneObjAt(int index) {
    isCanRoll = false;
    DestroyScene();
    return InitSceneData(index) ? index : -1;
}

// Can be called with no backdrop loaded. Only the references into the backdrop are cleared; the
// template names, the colour sets and CurrentSceneIndex keep their last values until the next
// successful load.
void SceneDressing::DestroyScene() {
    if (currentScene) Engine::Destroy(currentScene.get());
    currentScene.reset();
    ground.reset();
    SceneParticle.reset();
    lineParticle.reset();
    lineFeverParticle.reset();
    xuancaiTransform.reset();
    soundBarList.reset();
    soundBarListMirror.reset();
}

// Expects DestroyScene to have run: currentScene is overwritten here without destroying what it
// held.
bool SceneDressing::InitSceneData(int index) {
    if (!assets) assets = GameResources::Shared();
    // 1. The backdrop, and the dressing for the colour calls.
    const SceneAsset* asset = assets->FindScene(index);
    if (!asset) {
        Engine::Log::Error("SceneDressing", "no scene dressing ", index);
        return false;
    }
    Engine::SceneObject* scene = Engine::Resources::Instantiate(asset->scene, parent.get());
    if (!scene) {
        Engine::Log::Error("SceneDressing", "backdrop template missing: ", asset->scene);
        return false;
    }
    // Both failure exits lie above this line, so a failed load leaves templates, colours and index
    // as they were.
    currentScene = scene;
    if (EffectManager* fx = EffectManager::Instance()) fx->InitSceneData(*asset);
    // 2. Tile templates of this dressing.
    blockPrefab = asset->block;
    brokenPrefab = asset->brokenBlock;
    // 3. Colour sets.
    CurrentBlockColor = &assets->blockColor;
    // Skin 0 leaves CurrentBallColor as it stands, and so does a skin without colours. It can
    // therefore still be null, which is why the texture group is copied under a check below.
    if (ballSkinId != 0) {
        const BallColor* skin = assets->BallColorOfSkin(ballSkinId);
        if (skin)
            CurrentBallColor = skin;
        else
            Engine::Log::Warning("SceneDressing", "no colours for ball skin ", ballSkinId);
    }
    if (CurrentBallColor) currentBallTextureGroup = CurrentBallColor->colorsGroup1;
    currentTextureGroup = CurrentBlockColor->colorsGroup1;
    // 4.
    CurrentSceneIndex = index;
    // 5.
    Engine::Transform* root = scene->transform();
    ground = root->FindDeep("ground");
    // 6. A backdrop canvas draws with the run's camera.
    if (Engine::Transform* bg = root->FindDeep("BGCanvas"))
        if (auto* canvas = bg->gameObject()->GetComponent<Engine::Canvas>()) {
            // The camera is assigned together with the mode because a canvas in camera space is
            // drawn through the camera it is given.
            canvas->renderMode = Engine::RenderMode::ScreenSpaceCamera;
            canvas->setWorldCamera(camera.get());
        }
    // 7.
    if (cameraNode) cameraNode->setLocalPosition(cameraOrgPos);
    // 8. The line effects.
    SceneParticle = root->FindDeep("particle");
    // Cleared first, because a backdrop without a "particle" node skips the block below and would
    // otherwise keep the old line effects.
    lineParticle.reset();
    lineFeverParticle.reset();
    if (SceneParticle) {
        if (Engine::Transform* t = SceneParticle->FindDeep("normalLine"))
            lineParticle = t->gameObject()->GetComponent<Engine::ParticleSystem>();
        if (Engine::Transform* t = SceneParticle->FindDeep("feverLine"))
            lineFeverParticle = t->gameObject()->GetComponent<Engine::ParticleSystem>();
    }
    // 9. Particles only at the highest quality.
    SetSceneParticleVisible(GameQuality::Level() == QualityLevel::High);
    // 10. The fever rainbow.
    xuancaiTransform = ground ? ground->FindDeep("fever_xuancai") : nullptr;
    // 11. Sound bars: dressing 2 only.
    soundBarList.reset();
    soundBarListMirror.reset();
    if (index == 2) {
        if (Engine::Transform* t = root->FindDeep("SoundBarList"))
            soundBarList = t->gameObject()->GetComponent<SoundBarList>();
        if (Engine::Transform* t = root->FindDeep("SoundBarListMirror"))
            soundBarListMirror = t->gameObject()->GetComponent<SoundBarList>();
        // Either row may be missing, and a row that already has an audio source keeps it.
        for (SoundBarList* row : {soundBarList.get(), soundBarListMirror.get()})
            if (row && !row->audioSource) row->audioSource = music;
    }
    return true;
}

void SceneDressing::SetSceneParticleVisible(bool isVisible) {
    if (!currentScene) return;
    // The true asks for inactive objects as well: a system hidden earlier has to be found again
    // before it can be shown.
    for (auto* ps : currentScene->GetComponentsInChildren<Engine::ParticleSystem>(true))
        ps->gameObject()->SetActive(isVisible);
}

// Gives zero to two sprites. A missing node or renderer is skipped, so a position in the list
// doesn't tell which line it is.
std::vector<Engine::SpriteRenderer*> SceneDressing::LineSprites() const {
    std::vector<Engine::SpriteRenderer*> out;
    if (!ground) return out;
    for (const char* name : {"fever_line1_2", "fever_line2_2"})
        if (Engine::Transform* t = ground->FindDeep(name))
            if (auto* sr = t->gameObject()->GetComponent<Engine::SpriteRenderer>()) out.push_back(sr);
    return out;
}

// The position is relative to `parent`. The coin isn't stored here, so the caller keeps the
// pointer and handles null when the template is missing.
Engine::SceneObject* SceneDressing::CreateExtraCoin(const GameResources& assets, Engine::Transform* parent,
                                                    Engine::Vector3 position) {
    Engine::SceneObject* coin = Engine::Resources::Instantiate(assets.extraCoin, parent);
    if (!coin) {
        Engine::Log::Error("SceneDressing", "extra coin template missing: ", assets.extraCoin);
        return nullptr;
    }
    coin->transform()->setLocalPosition(position);
    return coin;
}
