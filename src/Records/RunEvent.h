#pragma once
#include <cstdint>

#include "Engine/Math/Vector3.h"
#include "Records/EventManager.h"

class Block;

// What a run tells whoever watches it (the autopilot's report, tools, tests): notices only, the
// run goes on the same whether anyone listens or not.
enum class RunEvent : int32_t {
    Landing = 0,            // a landing, before the run reacts to it
    SceneEffect = 1,        // a scene effect was asked for
    DressingLoaded = 2,     // a scene dressing was loaded for the run (its index, -1 when none could be)
    DressingDestroyed = 3,  // the run's dressing was taken down
    SceneColor = 4,         // the scene colours fade to a scheme (colour + 3 x texture set)
    SettingShown = 5,       // the pause button opened the settings panel
    LoopStarted = 6,        // an endless loop began (its number, from 1)
    LoopMusicStarted = 7,   // the ball reached the loop's time 0 and its music started over
    RunFinished = 8,        // the run is finishing: past its last tile, or nothing left to play
    RunFailed = 9,          // the run failed (a declined revive, or none left)
    Steered = 10,           // a drag moved the ball sideways (its new x)
    Paused = 11,            // the run paused without the settings (a first run's lifted finger, lost focus)
};

// The scene effects a run asks the dressing's effect manager for.
enum class SceneEffect : int32_t {
    StarBurst,
    PerfectJudge,
    CoolJudge,
    ClearBurst,
    AllPerfectBurst,
    BrokenBurst,
};

using LandingBus = EventManager<RunEvent, Block*, int>;  // the tile and the judgement (Judgement)
using SceneEffectBus = EventManager<RunEvent, SceneEffect, Engine::Vector3>;  // the effect and where
using RunNoticeBus =
    EventManager<RunEvent>;  // DressingDestroyed, SettingShown, RunFinished, RunFailed, Paused
using RunIndexBus = EventManager<RunEvent, int>;  // DressingLoaded, SceneColor, LoopStarted, LoopMusicStarted
using SteeringBus = EventManager<RunEvent, float>;  // Steered: the ball's x
