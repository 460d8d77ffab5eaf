#pragma once
#include <cstdint>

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
