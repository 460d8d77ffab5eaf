#pragma once

// Colour tables of tiles, balls and dressings hold one entry per colour scheme: each of the three
// tile colours (0 blue, 1 red, 2 yellow) in each of the two texture sets.
struct ColorScheme {
    static constexpr int kColors = 3;
    static constexpr int kTextureSets = 2;
    static constexpr int kCount = kColors * kTextureSets;
    static constexpr int Index(int color, int textureSet) { return color + kColors * textureSet; }
};
