#pragma once
#include <cstdint>
#include <string>

#include "Songmaking/Synth/Style.h"

namespace ContentTools {

// A song's cover: generated art over a gradient sky in the style's colours, with the style's own
// motif (a moon over water, a sun over a grid floor, a record, rays, bolts, a mirror ball, a
// cassette on bricks, a pixel sprite, slanted squares), different for every seed, as PNG bytes.
class CoverArt {
public:
    static constexpr int kSize = 256;
    static std::string Png(Style style, uint64_t seed, int size = kSize);
    // RGB pixels, row by row, for tests and previews.
    static std::string Pixels(Style style, uint64_t seed, int size);
};

}  // namespace ContentTools
