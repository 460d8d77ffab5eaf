#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Records/EventManager.h"

class SongData;
namespace Engine {
class AudioClip;
}

// Events of the menus and panels.
enum class MainSceneEvent : int32_t {
    Protocol = 0,
    GamePlay = 1,
    GameRevive = 2,
    RefreshCoinLife = 3,
    ReScene = 4,
    Preview = 5,
    DailyRedRefresh = 6,
    TaskRedRefresh = 7,
    PayBgm = 8,
    BgmVolume = 9,
    GameOverVideo = 10,
    GameOverUnlock = 11,
};

// The menus' channels, one per payload. Post and listen through these names only.
using MainSceneBus = EventManager<MainSceneEvent>;  // ReScene, Preview, refresh notices
using MainSceneFlagBus =
    EventManager<MainSceneEvent, bool>;  // PayBgm: true plays the menu music, false pauses it
// GamePlay: the level, its music, the scene index and the run kind ("normal", "endless", "online").
using GamePlayBus =
    EventManager<MainSceneEvent, SongData*, std::shared_ptr<Engine::AudioClip>, int, std::string>;
