#pragma once
#include <cstdint>

// Colour of tiles and ball (GameManager::ColorType); colour tables are indexed by colour + 3 x
// texture set (ColorScheme).
enum class TileColorType : int32_t { Blue = 0, Red = 1, Yellow = 2 };
