#pragma once
#include <array>

#include "Art/BlockColor.h"
#include "Engine/Math/Color.h"

// One ball skin's colours: ball textures by colour for each texture set, and the emission colour
// by colour + 3 x texture set.
struct BallColor {
    TextureGroup colorsGroup1;
    TextureGroup colorsGroup2;
    std::array<Engine::Color, 6> emissionColor;
};
