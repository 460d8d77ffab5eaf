#pragma once
#include <cstdint>

#include "Engine/Core/Component.h"
#include "Profile/RunHistory.h"
#include "Run/RunReport.h"

class Block;

// Keeps every finished run in the run history (RunHistory): it listens to what the run tells
// (landings, steering, starts, revives, pauses and its end) and, when the run is over, stores the
// run with its landings and the steering it was played with, so it can be shown and played again.
// Replays (GameManager::isReplay) are not stored again.
class RunRecorder : public Engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

    // The id of the last run this recorder stored (0 before any).
    int64_t lastRunId() const { return lastRunId_; }
    // The run as it is being recorded.
    const RunHistory::Run& current() const { return run_; }

private:
    // Starts a new record when the run controller has set up a run since the last event.
    bool Follow();
    void Add(RunHistory::Steer::Kind kind, float value);
    void OnLanding(Block* tile, int result);
    void OnRunOver(bool cleared);

    RunHistory::Run run_;
    RunReport report_;  // the landings measured as the run's report measures them
    uint32_t followedRun_ = 0;
    bool stored_ = false;
    // A death whose revive offer has not been answered yet, and the offers left when it came.
    bool deathUnanswered_ = false;
    int offersAtDeath_ = 0;
    int64_t lastRunId_ = 0;
};
