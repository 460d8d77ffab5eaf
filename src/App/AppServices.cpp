/*
 * Puts one component on an object that outlives scene changes and lets the engine's callbacks
 * drive it. Launch settles who sets the app up, Awake acts on that choice and listens for the
 * accepted terms, and losing focus, pausing and quitting all end in the same save.
 */
#include "App/AppServices.h"

#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameConfig.h"
#include "Records/MainSceneEvent.h"
#include "Screens/LoadScene.h"

namespace {
constexpr const char* kLog = "AppServices";
}

AppServices* AppServices::Launch(bool withLoader) {
    if (current_) return current_.get();
    // Must be set before the component is added, because Awake reads it to decide whether to run
    // the loader's set-up.
    setUpHere_ = !withLoader;
    Engine::SceneObject* go = Engine::SceneObject::Create("AppServices");
    Engine::DontDestroyOnLoad(go);
    current_ = Engine::Ref<AppServices>(go->AddComponent<AppServices>());
    return current_.get();
}

void AppServices::Awake() {
    if (setUpHere_) LoadScene::InitializeApp();
    if (!PlayerLocalData::IsAcceptProctol()) Engine::Log::Info(kLog, "analytics wait for the privacy terms");
    // The privacy dialog posts the acceptance; the sink starts in that same run.
    MainSceneBus::AddListener(MainSceneEvent::Protocol, Engine::Ref<Engine::Component>(this),
                              [](Engine::Component*) { StartAnalytics(); });
}

void AppServices::OnDestroy() {
    // Only the instance held as current clears the reference, which lets a later Launch make a new
    // one.
    if (current_.raw() == this) current_.reset();
}

void AppServices::StartAnalytics() {
    // The event can arrive when analytics already runs; this keeps Init from being called again.
    if (BrindleTools::OurGameAnalysis::initialized()) return;
    BrindleTools::OurGameAnalysis::Init(GameConfig::analyticsAppName, false);
    Engine::Log::Info(kLog, "analytics started");
}

void AppServices::SavePreferences(const char* why) {
    Engine::PlayerPrefs::Save();
    if (!Engine::PlayerPrefs::IsPersistent())
        Engine::Log::Warning(kLog, "preferences still kept in memory only (", why, ")");
}

void AppServices::OnApplicationFocus(bool focused) {
    if (!focused) SavePreferences("focus lost");
}

void AppServices::OnApplicationPause(bool paused) {
    if (paused) SavePreferences("paused");
}

void AppServices::OnApplicationQuit() {
    SavePreferences("quit");
}
