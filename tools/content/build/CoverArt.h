#pragma once
#include <cstdint>
#include <string>

#include "synth/Style.h"

namespace ContentTools {

// A song's cover: generated art in the style's colours (a gradient sky, a disc or rings, an
// equaliser skyline), different for every seed, as PNG bytes.
class CoverArt {
public:
    static constexpr int kSize = 256;
    static std::string Png(Style style, uint64_t seed, int size = kSize);
    // RGB pixels, row by row, for tests and previews.
    static std::string Pixels(Style style, uint64_t seed, int size);
};

}  // namespace ContentTools
