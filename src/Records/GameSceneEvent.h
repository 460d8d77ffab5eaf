#pragma once
#include <cstdint>

#include "Engine/Math/Vector3.h"
#include "Records/EventManager.h"

class Block;

// Events of the run. Some values are unused but keep their numbers.
enum class GameSceneEvent : int32_t {
    GameStart = 0,
    GamePause = 1,
    GameResume = 2,
    NoteCreate = 3,
    NoteTrigger = 4,
    NoteMiss = 5,
    NotePerfect = 6,
    NoteCool = 7,
    Immune = 8,
    Resurrect = 9,
    Death = 10,
    AddStar = 11,
    Restart = 12,
    ResumeTouch = 13,
    OverGame = 14,
    GetCoin = 15,
    GetFeverEnergy = 16,
    StepOnBroken = 17,
};

// The run's channels, one per payload. Post and listen through these names only: a post on a
// differently spelled bus would reach no one.
using GameSceneBus = EventManager<GameSceneEvent>;  // Death, Restart, ResumeTouch, OverGame, GetCoin
using GameSceneFlagBus =
    EventManager<GameSceneEvent, bool>;  // GameStart (after a revive?), Resurrect (taken?)
using NoteTriggerBus = EventManager<GameSceneEvent, Block*>;            // NoteTrigger: the tile landed on
using StepOnBrokenBus = EventManager<GameSceneEvent, Engine::Vector3>;  // StepOnBroken: where
