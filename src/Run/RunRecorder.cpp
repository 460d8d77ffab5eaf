#include "Run/RunRecorder.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/DateTime.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Transform.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/RunEvent.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"

using Kind = RunHistory::Steer::Kind;

void RunRecorder::Awake() {
    const Engine::Ref<Engine::Component> self(this);
    SteeringBus::AddListener(RunEvent::Steered, self,
                             [this](Engine::Component*, const float& x) { Add(Kind::Move, x); });
    GameSceneFlagBus::AddListener(
        GameSceneEvent::GameStart, self,
        [this](Engine::Component*, const bool& revived) { Add(Kind::Start, revived ? 1.0f : 0.0f); });
    GameSceneFlagBus::AddListener(
        GameSceneEvent::Resurrect, self,
        [this](Engine::Component*, const bool& taken) { Add(Kind::Revive, taken ? 1.0f : 0.0f); });
    RunNoticeBus::AddListener(RunEvent::Paused, self, [this](Engine::Component*) { Add(Kind::Pause, 0); });
    RunNoticeBus::AddListener(RunEvent::SettingShown, self,
                              [this](Engine::Component*) { Add(Kind::Settings, 0); });
    GameSceneBus::AddListener(GameSceneEvent::ResumeTouch, self,
                              [this](Engine::Component*) { Add(Kind::ResumeTouch, 0); });
    LandingBus::AddListener(
        RunEvent::Landing, self,
        [this](Engine::Component*, Block* const& tile, const int& result) { OnLanding(tile, result); });
    RunIndexBus::AddListener(RunEvent::RunOver, self,
                             [this](Engine::Component*, const int& cleared) { OnRunOver(cleared != 0); });
}

void RunRecorder::OnDestroy() {
    const Engine::Ref<Engine::Component> self(this);
    SteeringBus::RemoveListener(self);
    GameSceneFlagBus::RemoveListener(self);
    RunNoticeBus::RemoveListener(self);
    GameSceneBus::RemoveListener(self);
    LandingBus::RemoveListener(self);
    RunIndexBus::RemoveListener(self);
}

bool RunRecorder::Follow() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isReplay || !gm->CurrentSong) return false;
    if (gm->runNumber != followedRun_) {
        followedRun_ = gm->runNumber;
        stored_ = false;
        run_ = {};
        run_.song = gm->CurrentSong->SongName;
        run_.mode = gm->CurSongDiff;
        run_.seed = gm->runSeed;
        run_.sceneIndex = gm->CurrentSceneIndex;
        run_.ballSkin = gm->ballSkinId;
        run_.audioOffsetMs = PlayerLocalData::GetAudioOffset();
        run_.startLane = gm->runCarried.lane;
        run_.startDecoys = gm->runCarried.decoys;
    }
    return !stored_;
}

void RunRecorder::Add(Kind kind, float value) {
    if (!Follow()) return;
    GameManager* gm = GameManager::Instance();
    run_.steering.push_back({kind, gm->runFrames, gm->clock.PlayTime(), value});
}

void RunRecorder::OnLanding(Block* tile, int result) {
    if (!tile || !Follow()) return;
    GameManager* gm = GameManager::Instance();
    RunHistory::Landing l;
    l.tile = gm->jumpIndex;
    l.judgement = result;
    const int note = gm->jumpIndex - GameManager::preNoteNum;
    if (note >= 0 && note < static_cast<int>(gm->track.noteList.size())) {
        l.noteTimeMs = gm->track.noteList[note].Time;
    } else {
        // Lead-in tiles stand on the beats before the first note.
        const float bpm = gm->CurrentSong->SongBPM > 0 ? gm->CurrentSong->SongBPM : 120.0f;
        l.noteTimeMs = (gm->jumpIndex + 1) * 60000.0 / bpm;
    }
    if (Ball* ball = gm->BallObj.get()) {
        l.lateral = std::fabs(ball->transform()->localPosition().x - tile->transform()->localPosition().x);
        // The landing instant, not the frame that judged it: the ball may have flown a little past.
        const double pitch = gm->music ? gm->music->pitch() : 1.0;
        const double overshoot = std::max(0.0, static_cast<double>(ball->passTime - ball->jumpTime));
        l.errorMs = (gm->HeardMusicTime() - overshoot * pitch) * 1000.0 - l.noteTimeMs;
    }
    run_.landings.push_back(l);
}

void RunRecorder::OnRunOver(bool cleared) {
    if (!Follow()) return;
    GameManager* gm = GameManager::Instance();
    run_.cleared = cleared;
    run_.score = gm->Score;
    run_.stars = gm->Star;
    run_.playedAt = static_cast<int64_t>(Engine::DateTime::Now().ToTimeT());
    lastRunId_ = RunHistory::Shared().Add(run_);
    // A run is stored once: what it tells after its end belongs to no record.
    stored_ = true;
}
