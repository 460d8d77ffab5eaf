/*
 * Keeps one launch request for the whole process and builds the run's objects from it each time
 * the scene loads. The scene's builder reads the stored request at load time, so the latest
 * Register decides what the next load does.
 */
#include "App/GameScene.h"

#include "App/LevelStarter.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Run/GameManager.h"
#include "Run/RunRecorder.h"

namespace {
GameScene::Launch& Stored() {
    static GameScene::Launch launch;
    return launch;
}
}  // namespace

const GameScene::Launch& GameScene::CurrentLaunch() {
    return Stored();
}

void GameScene::Register(const Launch& launch) {
    Stored() = launch;
    Engine::SceneManager::RegisterScene(kName, [](Engine::Scene&) {
        Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        // Every finished run goes into the run history.
        Engine::SceneObject::Create("RunRecorder")->AddComponent<RunRecorder>();
        // A replay needs the starter even with no song named: replayRun 7 with an empty song adds
        // it, a default Launch does not.
        if (!Stored().song.empty() || Stored().desktopKeys || Stored().replayRun > 0)
            Engine::SceneObject::Create("LevelStarter")->AddComponent<LevelStarter>();
    });
}
