/*
 * Sets up the menu or a run of the first catalogue song as the scene in which other screens are
 * shown. SetUpRun supplies the run and gives null when there is no song, in which case its callers
 * do nothing. Steps that take time run as a routine on a component made by Host.
 */
#include "Screens/ScreenSamples.h"

#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Panel/UIManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"

namespace {
constexpr const char* kLog = "ScreenSamples";
}

ScreenSamples* ScreenSamples::Host() {
    Engine::SceneObject* o = Engine::SceneObject::Create("ScreenSamples");
    return o->AddComponent<ScreenSamples>();
}

void ScreenSamples::MenuBehind() {
    UIManager::Instance()->ShowPanel(UIManager::UIType::MAIN, false);
}

GameManager* ScreenSamples::SetUpRun() {
    const auto& songs = DataManager::Instance()->GetAllSongList("normal");
    if (songs.empty()) {
        Engine::Log::Error(kLog, "no song to set a run up with");
        return nullptr;
    }
    // An existing run controller is used again, so repeated calls do not create a second one.
    GameManager* gm = GameManager::Instance();
    if (!gm) gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
    SongData* song = songs.front();
    GamePlayBus::PostNotification(MainSceneEvent::GamePlay, gm, song, LevelFiles::LoadMusic(*song), 0,
                                  std::string("endless"));
    return gm;
}

void ScreenSamples::RunPausedBySettings() {
    if (!SetUpRun()) return;
    ScreenSamples* host = Host();
    host->StartRoutine(host->PlayThenPause());
}

Engine::Routine ScreenSamples::PlayThenPause() {
    auto* pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
    // Waits in real time, so the length does not depend on the game's time scale.
    co_await Engine::WaitForSecondsRealtime(static_cast<float>(kRunSecondsBeforePause));
    if (pilot) Engine::Destroy(pilot->gameObject());
    // Looked up again after the wait, since the controller may have gone in the meantime.
    if (GameManager* gm = GameManager::Instance()) gm->ClickPauseBtn();
}

void ScreenSamples::RunSkinView() {
    GameManager* gm = SetUpRun();
    if (gm) gm->OpenSkinView();
}
