#pragma once
#include <cstdint>
#include <random>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

class AutoPilot;
class RunReplay;

// Starts the level the game scene was launched with, optionally under the autopilot, and ends
// the process with the report when an autoplayed run is over: the run ends on the results screen,
// as a player's does, and the report is written once that screen has stored the run's records.
// A screenshot still due keeps the results on screen until it is taken. Also gives desktop play
// its start keys: Space or a click starts (Escape's pause is the run's own, like every run's).
class LevelStarter : public Engine::Component {
public:
    void Start() override;
    void Update() override;

    // Exit code the process should end with (0 unless the level or the report failed).
    static int exitCode() { return exitCode_; }

private:
    void Quit(int code);
    // Plays run `id` of the run history again (--replay).
    void StartReplay(int64_t id);

    Engine::Ref<AutoPilot> pilot_;
    Engine::Ref<RunReplay> replay_;
    std::mt19937 rng_;
    bool started_ = false;
    int recordedAtStart_ = 0;   // results screens that had recorded a run before this one
    double resultsWait_ = 0.0;  // seconds the finished run has waited for its results
    static constexpr double kResultsWaitSeconds = 5.0;
    static inline int exitCode_ = 0;
};
