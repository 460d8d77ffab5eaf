#pragma once
#include <array>
#include <memory>

#include "Engine/Math/Color.h"
#include "Engine/Render/Texture.h"

// Textures of the three tile colours, one array per texture set, indexed by colour.
using TextureGroup = std::array<std::shared_ptr<Engine::Texture>, 3>;

// The tiles' colour set, shared by every dressing. The last two tables are indexed by
// colour + 3 x texture set.
struct BlockColor {
    TextureGroup colorsGroup1;
    TextureGroup colorsGroup2;
    std::array<std::shared_ptr<Engine::Texture>, 6> longBlockTexts;  // colour-change tiles
    std::array<Engine::Color, 6> shadowColors;
};
