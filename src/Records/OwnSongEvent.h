#pragma once
#include <cstdint>

#include "Records/EventManager.h"
#include "Records/OwnSongProgress.h"

// The import of a player's own song has ended: posted on the main thread once the outcome is in
// place (a new song is in the catalogue before Done is posted).
enum class OwnSongEvent : int32_t {
    Done = 0,
    Failed = 1,
};

// Done, Failed: the import's last progress (songName when Done, error when Failed).
using OwnSongBus = EventManager<OwnSongEvent, OwnSongProgress>;
