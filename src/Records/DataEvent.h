#pragma once
#include <cstdint>

// Events of the song catalogue's data.
enum class DataEvent : int32_t {
    Favorite = 0,
};
