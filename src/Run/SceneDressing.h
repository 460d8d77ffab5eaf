#pragma once
#include <memory>
#include <vector>

#include "Art/BallColor.h"
#include "Art/BlockColor.h"
#include "Art/SceneArtwork.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SpriteRenderer.h"

class GameResources;
class SoundBarList;

// Loading a scene dressing for a run and the state the run keeps of it: the backdrop, its
// ground, particles, rainbow and sound-bar rows, the tile templates and the colour sets in use.
// The run controller owns one and calls it at set-up; the camera node and the parent of the
// backdrop are handed in.
class SceneDressing {
public:
    // Inputs.
    std::shared_ptr<GameResources> assets;
    Engine::Ref<Engine::Transform> parent;      // where the backdrop is placed (the track's parent)
    Engine::Ref<Engine::Transform> cameraNode;  // the node that scrolls with the run
    Engine::Ref<Engine::Camera> camera;
    Engine::Ref<Engine::AudioSource> music;  // what the sound bars follow
    int ballSkinId = 0;

    // State of the dressing in use.
    Engine::Vector3 cameraOrgPos{0, SceneArtwork::kCameraY, SceneArtwork::kCameraZ};
    Engine::Ref<Engine::SceneObject> currentScene;
    Engine::Ref<Engine::Transform> ground;
    Engine::Ref<Engine::Transform> SceneParticle;
    Engine::Ref<Engine::ParticleSystem> lineParticle;
    Engine::Ref<Engine::ParticleSystem> lineFeverParticle;
    Engine::Ref<Engine::Transform> xuancaiTransform;
    Engine::Ref<SoundBarList> soundBarList;
    Engine::Ref<SoundBarList> soundBarListMirror;
    int CurrentSceneIndex = -1;
    std::string blockPrefab;
    std::string brokenPrefab;
    const BlockColor* CurrentBlockColor = nullptr;
    const BallColor* CurrentBallColor = nullptr;
    TextureGroup currentBallTextureGroup{};
    TextureGroup currentTextureGroup{};
    bool isCanRoll = true;

    // A dressing drawn uniformly from the five; the argument is not used. Returns the index
    // drawn, or -1 when it could not be loaded.
    int LoadSceneObj(int index);
    // Dressing `index` in place of a drawn one (a trial theme). Returns the index, or -1 when it
    // could not be loaded.
    int LoadSceneObjAt(int index);
    // Loads dressing `index`; false (logged, nothing changed) when the table has none.
    bool InitSceneData(int index);
    // Shows or hides every particle system of the backdrop, the line effects included.
    void SetSceneParticleVisible(bool isVisible);
    // Destroys the backdrop in use (leaving the run, or before the next one).
    void DestroyScene();
    // The line sprites "fever_line1_2" and "fever_line2_2" under the ground, for the colour calls.
    std::vector<Engine::SpriteRenderer*> LineSprites() const;
    SoundBarList* SoundBars() const { return soundBarList.get(); }
    SoundBarList* SoundBarsMirror() const { return soundBarListMirror.get(); }

    // An extra coin from the asset table's template under `parent` at a local position.
    static Engine::SceneObject* CreateExtraCoin(const GameResources& assets, Engine::Transform* parent,
                                                Engine::Vector3 position);
};
