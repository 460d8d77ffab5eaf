#pragma once
#include <cstdint>

// Kind of a chart note. Chart files store the value plus 1.
enum class NoteType : int32_t {
    Normal = 0,
    Star = 1,    // carries a star pickup
    Slider = 2,  // never starts a colour change; its offset is ignored
    MoreHit = 3,
    Boom = 4,  // dropped when the chart is loaded
    Coin = 5,  // scores 0 points
};
