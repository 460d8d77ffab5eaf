#include "Run/RunReplay.h"

#include <string>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Core/Transform.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/RunEvent.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/GameManager.h"

namespace {
constexpr const char* kLog = "RunReplay";
}

bool RunReplay::Play(const RunHistory::Run& run, SongData* song, std::shared_ptr<Engine::AudioClip> clip) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !song) {
        Engine::Log::Error(kLog, "run ", run.id, ": no run controller or no song to replay it on");
        return false;
    }
    if (run.seed == 0) {
        Engine::Log::Error(kLog, "run ", run.id, " was recorded without a seed; it cannot be replayed");
        return false;
    }
    steering_ = run.steering;
    byFrame_ = Engine::Application::isHeadless();
    next_ = 0;
    over_ = false;
    gm->isReplay = true;
    gm->nextRunSeed = run.seed;
    gm->nextRunCarried = GameManager::CarriedTrack{run.startLane, run.startDecoys};
    gm->replayAudioOffsetMs = run.audioOffsetMs;
    StartRoutine(FeedAtFrameEnds());
    RunNoticeBus::AddListener(RunEvent::RunFinished, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { over_ = true; });
    RunNoticeBus::AddListener(RunEvent::RunFailed, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { over_ = true; });
    playing_ = true;
    GamePlayBus::PostNotification(MainSceneEvent::GamePlay, this, song, std::move(clip), run.sceneIndex,
                                  run.mode);
    return true;
}

void RunReplay::OnDestroy() {
    RunNoticeBus::RemoveListener(Engine::Ref<Engine::Component>(this));
    if (!playing_) return;
    if (GameManager* gm = GameManager::Instance()) {
        gm->isReplay = false;
        gm->replayAudioOffsetMs.reset();
    }
}

Engine::Routine RunReplay::FeedAtFrameEnds() {
    for (;;) {
        co_await Engine::EndOfFrame();
        Feed();
    }
}

void RunReplay::Feed() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // A piece recorded at clock time t in run frame f came in after that frame's step: from the
    // event system at the start of frame f + 1, or later in frame f itself (a revive answered in
    // a LateUpdate). Fed at the end of frame f, it reaches the run before frame f + 1 begins, as
    // it did. In a window the frame rate is the machine's, so a piece is due once the clock has
    // reached t. Headless, frames are paced by the game's virtual clock as the recorded run's
    // were, and the music clock's own steps may fall a hair apart from the recording's: there the
    // frame is the exact place.
    const double now = gm->clock.PlayTime();
    while (next_ < steering_.size()) {
        const RunHistory::Steer& s = steering_[next_];
        const bool due = byFrame_ ? s.frame <= gm->runFrames : s.time <= now;
        if (!due) break;
        ++next_;
        Apply(s);
    }
}

void RunReplay::Apply(const RunHistory::Steer& s) {
    GameManager* gm = GameManager::Instance();
    using Kind = RunHistory::Steer::Kind;
    switch (s.kind) {
        case Kind::Move:
            if (Ball* ball = gm->BallObj.get()) {
                Engine::Vector3 p = ball->transform()->localPosition();
                p.x = s.value;
                ball->transform()->setLocalPosition(p);
            }
            break;
        case Kind::Start:
            GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, this, s.value != 0.0f);
            break;
        case Kind::Revive:
            GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, this, s.value != 0.0f);
            break;
        case Kind::Pause:
            gm->FirstPlayPause();
            break;
        case Kind::Settings:
            // The pause the settings made, without the settings themselves.
            gm->GamePause();
            gm->hud.ShowStartTips(true);
            gm->IsCanTouch = false;
            break;
        case Kind::ResumeTouch:
            GameSceneBus::PostNotification(GameSceneEvent::ResumeTouch, this);
            break;
    }
}
