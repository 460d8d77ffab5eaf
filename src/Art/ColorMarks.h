#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Math/Color.h"

namespace Engine {
struct Sprite;
}

// What tells the three track colours apart without their colour, for players who do not see
// them (colour-blind mode): each colour also carries a pattern of its own, printed in dark ink
// on the tiles, the decoys, the colour-change tile and the ball. Blue (0) carries dots, red (1)
// diagonal stripes, yellow (2) chevrons pointing along the track. The shapes differ where the
// hues run together in every common form of colour blindness (red and yellow for protanopes
// and deuteranopes, red and yellow or blue and pink for tritanopes).
//
// The same patterns on a small rounded swatch of each colour are sprites (kSwatch...), for the
// interface to show what the marks look like (the colour-blind setting).
class ColorMarks {
public:
    enum class Pattern { Dots, Stripes, Chevrons };

    static constexpr const char* kSwatchBlue = "Pictures/Marks/mark_blue";
    static constexpr const char* kSwatchRed = "Pictures/Marks/mark_red";
    static constexpr const char* kSwatchYellow = "Pictures/Marks/mark_yellow";

    // How much of the ink shows over the colour where the pattern is fully inked.
    static constexpr float kInkStrength = 0.7f;

    // The pattern of track colour 0, 1 or 2 (others are clamped into the range).
    static Pattern PatternOf(int color);

    // Ink of `color`'s pattern at (x, y), in units of the pattern's cell (one dot, one stripe
    // period, one chevron row per unit): 0 (bare) to 1 (inked), its edges softened over `soft`
    // cell units so small textures stay smooth. y runs along the track.
    static float Ink(int color, float x, float y, float soft);

    // The ink's colour over a surface of `base`: a deep shade of it, so the pattern reads as
    // darker than the colour under every kind of colour vision.
    static Engine::Color InkColor(Engine::Color base);

    // `surface` with `color`'s ink at (x, y) laid over it (cell units as for Ink).
    static Engine::Color Print(Engine::Color surface, int color, float x, float y, float soft);

    // The swatches, for GameArt to register: a rounded square of each track colour with its pattern.
    using Maker = std::shared_ptr<Engine::Sprite> (*)();
    static std::vector<std::pair<std::string, Maker>> Swatches();
};
