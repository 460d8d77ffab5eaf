#pragma once

// How a landing was judged, as the run passes it on: by the ball's lateral distance from the
// tile's centre. A miss ends the run unless the player revives.
struct Judgement {
    static constexpr int Perfect = 0;
    static constexpr int Cool = 1;
    static constexpr int Miss = 2;
};
