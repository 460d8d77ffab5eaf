/*
 * Turns the run's announcements into one stored record. Awake subscribes to the event buses; their
 * callbacks pass through Follow, which opens a new record when the run number has changed and
 * refuses events that belong to no record. Steering and control events are added with their frame
 * and clock time, landings with their measurements. The end of the run completes the record, gives
 * it to the history and closes it until the next run.
 */
#include "Run/RunRecorder.h"

#include <cmath>

#include "Engine/Core/DateTime.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Transform.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/RunEvent.h"
#include "Records/SongData.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/RunReport.h"

using Kind = RunHistory::Steer::Kind;

void RunRecorder::Awake() {
    // The listeners are registered under this reference, and OnDestroy uses an equal one to remove
    // them from each bus.
    const Engine::Ref<Engine::Component> self(this);
    SteeringBus::AddListener(RunEvent::Steered, self,
                             [this](Engine::Component*, const float& x) { Add(Kind::Move, x); });
    GameSceneFlagBus::AddListener(
        GameSceneEvent::GameStart, self,
        [this](Engine::Component*, const bool& revived) { Add(Kind::Start, revived ? 1.0f : 0.0f); });
    GameSceneFlagBus::AddListener(GameSceneEvent::Resurrect, self,
                                  [this](Engine::Component*, const bool& taken) {
                                      // Cleared before the answer is added, so OnRunOver does not
                                      // add a second one for the same death.
                                      deathUnanswered_ = false;
                                      Add(Kind::Revive, taken ? 1.0f : 0.0f);
                                  });
    GameSceneBus::AddListener(GameSceneEvent::Death, self, [this](Engine::Component*) {
        if (!Follow()) return;
        deathUnanswered_ = true;
        // The count is kept so that OnRunOver can tell whether an offer was spent on this death.
        offersAtDeath_ = GameManager::Instance()->rebornTimes;
    });
    RunNoticeBus::AddListener(RunEvent::Paused, self, [this](Engine::Component*) { Add(Kind::Pause, 0); });
    RunNoticeBus::AddListener(RunEvent::SettingShown, self,
                              [this](Engine::Component*) { Add(Kind::Settings, 0); });
    GameSceneBus::AddListener(GameSceneEvent::ResumeTouch, self,
                              [this](Engine::Component*) { Add(Kind::ResumeTouch, 0); });
    LandingBus::AddListener(
        RunEvent::Landing, self,
        [this](Engine::Component*, Block* const& tile, const int& result) { OnLanding(tile, result); });
    RunNoticeBus::AddListener(RunEvent::RunFinished, self, [this](Engine::Component*) { OnRunOver(true); });
    RunNoticeBus::AddListener(RunEvent::RunFailed, self, [this](Engine::Component*) { OnRunOver(false); });
}

void RunRecorder::OnDestroy() {
    const Engine::Ref<Engine::Component> self(this);
    SteeringBus::RemoveListener(self);
    GameSceneFlagBus::RemoveListener(self);
    RunNoticeBus::RemoveListener(self);
    GameSceneBus::RemoveListener(self);
    LandingBus::RemoveListener(self);
}

// False means the event is not to be recorded: there is no run controller or song, the run is a
// replay, or its record is already stored. Callers rely on a true result to use the controller and
// the song without checking them again.
bool RunRecorder::Follow() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isReplay || !gm->CurrentSong) return false;
    // The record is opened by the first event after the number changes, so the seed, skin and
    // carried track must be set on the controller by then.
    if (gm->runNumber != followedRun_) {
        followedRun_ = gm->runNumber;
        stored_ = false;
        run_ = {};
        // The measured landings start afresh too, or they would pile up over the runs.
        report_ = {};
        run_.song = gm->CurrentSong->SongName;
        run_.mode = gm->CurSongDiff;
        run_.seed = gm->runSeed;
        run_.sceneIndex = gm->CurrentSceneIndex;
        run_.ballSkin = gm->ballSkinId;
        run_.audioOffsetMs = PlayerLocalData::GetAudioOffset();
        run_.startLane = gm->runCarried.lane;
        run_.startDecoys = gm->runCarried.decoys;
        deathUnanswered_ = false;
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
    // Measured as the run's report measures it.
    report_.LandingAnnounced(*gm, *tile, result);
    // LandingAnnounced has just appended one entry, so back() is this landing.
    const RunReport::Landing& measured = report_.landings.back();
    RunHistory::Landing l;
    l.tile = gm->jumpIndex;
    l.judgement = result;
    // Only the distance from the tile's centre is kept, not the side: a ball at 0.5 on a tile at
    // 0.75 gives 0.25.
    l.lateral = static_cast<float>(std::fabs(measured.ballX - measured.tileX));
    l.noteTimeMs = measured.noteTimeMs;
    l.errorMs = measured.errorMs;
    run_.landings.push_back(l);
}

void RunRecorder::OnRunOver(bool cleared) {
    if (!Follow()) return;
    GameManager* gm = GameManager::Instance();
    // A declined offer fails the run while the run controller hears the answer, before this
    // recorder does: the answer is kept here, or a replay would wait at that death for ever. A
    // death with no offer left (none was used up for it) fails the run by itself.
    if (!cleared && deathUnanswered_ && gm->rebornTimes < offersAtDeath_) Add(Kind::Revive, 0.0f);
    deathUnanswered_ = false;
    run_.cleared = cleared;
    run_.score = gm->Score;
    run_.stars = gm->Star;
    run_.playedAt = static_cast<int64_t>(Engine::DateTime::Now().ToTimeT());
    lastRunId_ = RunHistory::Shared().Add(run_);
    // A run is stored once: what it tells after its end belongs to no record.
    stored_ = true;
}
