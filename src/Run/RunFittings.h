#pragma once
#include "Art/ArtFittings.h"

// The run's components on Art's templates: the tile component on the tiles, the ball on the
// avatars, the steering area on the in-run interface, the landing pulse on the sound stage's ring
// and the pickup on the extra coin.
class RunFittings {
public:
    static ArtFittings Make();
    // Registers the game's art with the run's fittings (again is harmless).
    static void RegisterArt();
};
