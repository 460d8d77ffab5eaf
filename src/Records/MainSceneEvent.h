#pragma once
#include <cstdint>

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
