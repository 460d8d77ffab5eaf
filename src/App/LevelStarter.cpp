#include "App/LevelStarter.h"

#include "App/BuildId.h"
#include "App/GameScene.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Input.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Resources/Resources.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/RunHistory.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"
#include "Run/RunReplay.h"
#include "Screens/GameOverPanel.h"

namespace {

constexpr const char* kLog = "LevelStarter";

}  // namespace

void LevelStarter::Quit(int code) {
    exitCode_ = code;
    Engine::App::Current().RequestQuit();
}

void LevelStarter::Start() {
    const GameScene::Launch& launch = GameScene::CurrentLaunch();
    exitCode_ = 0;
    rng_.seed(launch.seed);
    // One seed makes a whole run repeatable: dressing, colour segments and lanes included.
    RunRandom::Seed(launch.seed);
    // Desktop play answers Escape: the panel manager that owns the key is there before the run
    // starts, so the run can leave it its pause.
    if (launch.desktopKeys) UIManager::Instance();
    if (launch.replayRun > 0) {
        StartReplay(launch.replayRun);
        return;
    }
    if (launch.song.empty()) return;
    SongData* song = LevelFiles::FindSong(launch.song);
    if (!song) {
        Engine::Log::Error(kLog, "no level named '", launch.song, "' in the song list");
        Quit(2);
        return;
    }
    if (!LevelFiles::IsSafeName(song->SongName)) {
        // The song list comes from outside: a name like "../x" must not become a path.
        Engine::Log::Error(kLog, "refusing level '", song->SongName, "': its name cannot be a file name");
        Quit(2);
        return;
    }
    std::shared_ptr<Engine::AudioClip> clip = LevelFiles::LoadMusic(*song);
    if (!clip) {
        // The run still plays on frame time; only the music is missing.
        Engine::Log::Error(kLog, "music of '", song->SongName, "' not found; playing without it");
    }
    if (launch.autoplay) {
        AutoPilot* pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
        pilot->errorRate = launch.autoplayError;
        pilot->seed = launch.seed;
        pilot->endlessLoops = launch.endlessLoops;
        pilot->report.seed = launch.seed;
        pilot->report.options = {{"endlessLoops", launch.endlessLoops},
                                 {"autoplayError", launch.autoplayError},
                                 {"jitter", launch.jitter},
                                 {"answerRevives", pilot->answerRevives}};
        pilot->report.chartMd5 = LevelFiles::ChartMD5(*song);
        pilot->report.buildId = RH_BUILD_ID;
        pilot_ = pilot;
    }
    // Autoplay plays what it is asked; a player's first run plays the chart once, the rest loop.
    const std::string kind = launch.autoplay ? (launch.endlessLoops < 0 ? "normal" : "endless")
                             : PlayerLocalData::IsFirstPlay() ? "normal"
                                                              : "endless";
    recordedAtStart_ = GameOverPanel::RecordedRuns();
    resultsWait_ = 0.0;
    GamePlayBus::PostNotification(MainSceneEvent::GamePlay, this, song, clip, 0, kind);
    started_ = true;
}

void LevelStarter::StartReplay(int64_t id) {
    std::optional<RunHistory::Run> run = RunHistory::Shared().Find(id);
    if (!run) {
        Engine::Log::Error(kLog, "no run ", id, " in the run history");
        Quit(2);
        return;
    }
    SongData* song = LevelFiles::FindSong(run->song);
    if (!song) {
        Engine::Log::Error(kLog, "run ", id, " was played on '", run->song,
                           "', which is no longer in the song list");
        Quit(2);
        return;
    }
    RunReplay* replay = Engine::SceneObject::Create("RunReplay")->AddComponent<RunReplay>();
    if (!replay->Play(*run, song, LevelFiles::LoadMusic(*song))) {
        Quit(2);
        return;
    }
    Engine::Log::Info(kLog, "replaying run ", id, " of ", run->song, " (", run->mode, ", score ", run->score,
                      ")");
    replay_ = replay;
}

void LevelStarter::Update() {
    const GameScene::Launch& launch = GameScene::CurrentLaunch();
    if (launch.jitter)
        if (auto* h = dynamic_cast<Engine::HeadlessPlatform*>(&Engine::App::Current().platform()))
            h->setNextDelta(std::uniform_real_distribution<double>(0.008, 0.033)(rng_));

    GameManager* gm = GameManager::Instance();
    if (launch.desktopKeys && gm) {
        using Engine::Input;
        using Engine::KeyCode;
        const bool waiting = !gm->IsPlay && gm->IsCanTouch;
        if (waiting && (Input::GetKeyDown(KeyCode::Space) || Input::GetMouseButtonDown(0)))
            GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, this, false);
    }

    // Headless, a replay ends the process once its run is over; in a window the results stay up.
    if (replay_ && replay_->over() && Engine::Application::isHeadless()) {
        Engine::Log::Info(kLog, "replay over: score ", gm ? gm->Score : 0);
        replay_ = nullptr;
        Quit(0);
        return;
    }
    if (!started_ || !pilot_ || !pilot_->finished) return;
    // The results screen stores the run as it opens; the report follows its records.
    if (GameOverPanel::RecordedRuns() == recordedAtStart_) {
        resultsWait_ += Engine::Time::unscaledDeltaTime;
        if (resultsWait_ < kResultsWaitSeconds) return;
        Engine::Log::Error(kLog, "the run ended without a results screen: its records were not stored");
    }
    started_ = false;
    int code = 0;
    if (!launch.reportPath.empty() && !pilot_->WriteReport(launch.reportPath)) code = 1;
    Engine::Log::Info(kLog, "autoplay over: ", pilot_->report.landings.size(), " landings, score ",
                      gm ? gm->Score : 0);
    // A screenshot still to come is of the results: the game ends once it is taken.
    if (Engine::App::Current().GetSystem<Engine::RenderSystem>().screenshotPending()) {
        exitCode_ = code;
        return;
    }
    Quit(code);
}
