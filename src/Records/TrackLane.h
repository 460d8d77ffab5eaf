#pragma once

// The track's lanes. Charts and lane patterns number their lanes 1 to 4 (0: none, let the pattern
// choose); tiles stand in three columns.
struct TrackLane {
    static constexpr int None = 0;
    static constexpr int First = 1;
    static constexpr int Last = 4;
    static constexpr int Start = 2;  // where a new player's first run begins
    static constexpr float LeftX = -0.6f;
    static constexpr float MiddleX = 0.0f;
    static constexpr float RightX = 0.6f;
};
