#pragma once
#include <cstdint>

#include "Records/EventManager.h"

class SongData;

// Events of the song catalogue's data.
enum class DataEvent : int32_t {
    Favorite = 0,
};

// Favorite: the level and whether it is now a favourite.
using FavoriteBus = EventManager<DataEvent, SongData*, bool>;
