#pragma once
#include <memory>

#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIBase.h"

namespace Engine {
class SceneLoadOperation;
class SceneObject;
class Transform;
}  // namespace Engine

// The title screen, placed in the title scene (not one of the panel manager's panels). It plays
// the title's animation and loads the game scene in the background, held back. Once the player
// has accepted the privacy terms (at once when that was stored before, else when the privacy
// dialog posts MainSceneEvent::Protocol) and the game scene is ready, it checks every second, six
// times at most, whether the first ad network holds a full-screen ad; the first check that finds
// one enters the game through AdController::_ShowInterstitialAd, and otherwise the game is entered
// after the sixth check. Entering activates the game scene and opens the main menu, or on the
// player's very first play the download screen with the first song.
class LoginPanel : public UIBase {
public:
    static constexpr const char* kGameScene = "GameScene";
    static constexpr const char* kTitleAnimation = "animation2";
    static constexpr float CheckTime = 1.0f;   // seconds between ad checks
    static constexpr int CheckTotalCount = 6;  // checks before the game is entered regardless
    static constexpr const char* kFirstSongDifficulty = "normal";
    static constexpr const char* kTemplatePath = "Prefabs/LoginPanel";

    // Set by the template.
    Engine::Ref<Engine::SceneObject> titleSkeleton;  // the animated title
    Engine::Ref<Engine::SceneObject> startBtn;       // disabled once loading is under way
    Engine::Ref<Engine::SceneObject> loadingNode;    // shown while loading

    std::shared_ptr<Engine::SceneLoadOperation> asyScene;
    bool isSceneLoaded = false;  // the game scene is ready and the ad wait runs
    float checkAdTime = 0.0f;
    int checkCount = 0;

    void Start() override;
    void Update() override;

    // Lets the game scene appear and, once it has, opens the first screen.
    void EnterGame();
    // Only lets the game scene appear (no screen is opened).
    void GameStart();
    // What the player meets once the game scene is up: the main menu, or on the first play the
    // download screen starting the catalogue's first "normal" song at difficulty "normal".
    static void OpenFirstScreen();

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();

private:
    Engine::Routine LoadingRoutine();
    void StartLoading();

    bool loading_ = false;
    bool entering_ = false;
};
