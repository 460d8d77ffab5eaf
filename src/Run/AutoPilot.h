#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"
#include "Run/RunReport.h"

class AutoReviver;
class Block;
class TouchLogic;

// Plays a run by itself, for development and measurements: it holds a finger on the screen and
// moves it so the ball steers toward each real tile (never a decoy), through the same drag
// input the player uses. With an error rate, that share of landings is aimed off the centre
// (cool) and, rarely, beside the tile (a miss); deaths are then answered on the revive offer
// (AutoReviver: by video and by coins in turn, or declined without answerRevives). It keeps the
// run's record (RunReport) from the run's notices.
class AutoPilot : public Engine::Component {
public:
    float errorRate = 0.0f;  // share of landings aimed off centre
    uint32_t seed = 1;
    bool answerRevives = true;
    int endlessLoops = -1;  // endless: stop once this many loops past the first pass are done

    // The run's record: landings, deaths, loops, and what the run was (the caller fills in the
    // seed, options, chart digest and build).
    RunReport report;
    bool finished = false;  // the run ended (finished, failed or enough loops)

    void Start() override;
    // After the ball has moved, so a landing this frame already aims at the next tile.
    void LateUpdate() override;

    // The run's record as a JSON document.
    std::string ReportJson() const;
    // Writes ReportJson to a file; false (logged) when it cannot.
    bool WriteReport(const std::string& path) const;

private:
    void Press(Engine::Vector2 at);
    void MoveTo(Engine::Vector2 at);
    void Release();
    float PixelsPerWorldUnit() const;

    Engine::Ref<TouchLogic> touch_;
    std::mt19937 rng_;
    bool down_ = false;
    bool pressedToStart_ = false;
    bool dragging_ = false;
    Engine::Vector2 pressAt_;
    Engine::Vector2 pointer_;
    const Block* aimedAt_ = nullptr;
    float aimOffset_ = 0.0f;
    Engine::Ref<AutoReviver> reviver_;
};
