#pragma once
#include <memory>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Records/VersionData.h"

namespace Engine {
class SceneLoadOperation;
class SceneObject;
class Text;
class Transform;
}  // namespace Engine
class UIProgressBar;

// The loading screen, the game's first scene. At its creation it sets up the app-wide services
// (InitializeApp). On its first frame it starts loading `nextScene` in the background, held back,
// and asks the content server for the version file; the answer says which song lists are stale
// (CheckUpdate), and fresh copies are queued on the download manager. The next scene appears once
// it is loaded, the version check is over (answered, failed, or 5 s passed) and at least 2.5 s
// have gone by (CanEnterGame).
//
// Lists fetched now are read by the catalogue and the daily songs when they are made, which is
// after this screen; a list that arrives later takes effect at the next launch. Without a network
// the packaged lists serve.
class LoadScene : public Engine::Component {
public:
    static constexpr float kMinWaitSeconds = 2.5f;      // the screen shows at least this long
    static constexpr float kVersionWaitSeconds = 5.0f;  // longest wait for the version answer
    static constexpr int kTargetFrameRate = 120;
    static constexpr float kNetworkTipSeconds = 6.0f;
    static constexpr float kUpdateTipSeconds = 5.0f;
    static constexpr const char* kNetworkTip = "Please check your network!";
    static constexpr const char* kUpdateTip = "Please update your app version!";
    // The answer as it came, under the persistent data folder; deleted before each request.
    static constexpr const char* kStoredVersionFile = "/GameData/version_v2.json";
    static constexpr const char* kTemplatePath = "Prefabs/LoadScene";

    std::string nextScene;  // set where the loader is placed
    std::shared_ptr<Engine::SceneLoadOperation> asyScene;
    VersionData versionData;
    bool isDownFinish = false;  // the version check is over
    float waitTime = 0.0f;      // seconds on this screen

    // Set by the template: what the player sees of the wait.
    Engine::Ref<UIProgressBar> progressBar;
    Engine::Ref<Engine::Text> statusText;

    // The app-wide set-up, in this order: analytics (only once the player has accepted the
    // privacy terms), the main-thread dispatcher, vibration, the player's profile, and the
    // analytics SDK's dependency check (its outcome is only logged). The loader runs it at its
    // creation; starts that skip the loader (--play, --autoplay, --show) run it themselves.
    static void InitializeApp();

    void Awake() override;
    void Start() override;
    void Update() override;

    // Which lists to fetch, by the version answer (or, without one, only the missing ones).
    void CheckUpdate();
    // The next scene may appear; true also sends "startScene" with the whole seconds waited.
    bool CanEnterGame();

    // persistentDataPath + kStoredVersionFile.
    static std::string StoredVersionPath();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show LOADING`: the loading screen with no scene after it, so it stays.
    static void RegisterPreview();

private:
    Engine::Routine RequestVersion();
    // Deletes and queues one list when its local copy is missing or differs from `md5`.
    void CheckList(const std::string& list, const std::string& unitName, const std::string& md5);
    void ShowProgress();
};
