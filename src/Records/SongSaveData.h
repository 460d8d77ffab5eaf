#pragma once

// One level's bests in a save snapshot.
struct SongSaveData {
    int id = 0;  // LevelID
    int star = 0;
    int score = 0;
    bool unlock = true;
    bool fav = false;

    bool operator==(const SongSaveData&) const = default;
};
