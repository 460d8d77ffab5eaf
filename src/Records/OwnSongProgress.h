#pragma once
#include <string>

// What the import of a player's own song is doing, as the screens show it. The import works on
// a worker thread; the screens read a copy of this each frame.
struct OwnSongProgress {
    enum class State { Idle, Working, Done, Failed };
    State state = State::Idle;
    std::string file;      // the file's name as the player knows it (no folder)
    std::string stage;     // what is being done now, in words: "Reading", "Measuring", ...
    double fraction = 0;   // 0..1 of the whole import
    std::string error;     // when Failed: what is wrong, in words the player can act on
    std::string songName;  // when Done: the new level's song name in the catalogue
};
