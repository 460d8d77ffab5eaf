#pragma once
#include "Records/NoteType.h"

// Points of one landing by the kind of tile landed on. Two fixed tables exist, one per
// judgement (GameManager::Perfect and GameManager::Cool).
struct ScoreConfig {
    int normal = 0;
    int star = 0;
    int slider = 0;
    int moreHit = 0;

    // The value for a tile kind; kinds that are worth nothing (bombs, coins) give 0.
    int operator[](NoteType type) const;
};
