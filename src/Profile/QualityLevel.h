#pragma once
#include <cstdint>

// Graphics quality chosen by the player.
enum class QualityLevel : int32_t { None = 0, Low = 1, Mid = 2, High = 3 };
