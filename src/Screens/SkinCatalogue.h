#pragma once
#include <vector>

#include "Screens/BallThemeItem.h"

// The ball skins the skin lists offer, in their order: 1001 is free and always the player's;
// each of 1002 to 1014 is had by watching videos, by paying coins, from the end-of-run chest
// only, or for nothing at a tap. Both skin lists are built from this one table.
//
// Video skins need at most 5 videos, so their count label ("265", drawn 2/5) reads one way only.
class SkinCatalogue {
public:
    struct Entry {
        int id;
        BallThemeItem::UnlockType type;
        int value;  // videos or coins; 0 for the others
    };
    static constexpr int kMaxVideos = 5;

    static const std::vector<Entry>& Entries();
    // The entry of skin `id`, or null.
    static const Entry* Find(int id);
};
