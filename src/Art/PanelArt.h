#pragma once
#include <memory>

#include "Engine/Math/Color.h"

namespace Engine {
struct Sprite;
}

// Sprites the panel templates draw with, made in code so the interface needs no image files:
// white shapes that an Image tints with its colour. They are drawn at two pixels per canvas unit
// (crisp on a 2x screen) and made once per shape, then shared by every element that asks.
class PanelArt {
public:
    // A rounded rectangle, nine-sliced so it stretches to any size with `radius`-unit corners.
    // A rectangle as high as twice its radius is a pill; a square of that size is a circle.
    static std::shared_ptr<Engine::Sprite> RoundedRect(int radius);
    // A soft-edged rounded rectangle for drop shadows and glows: alpha falls off over `blur`
    // units outside a `radius`-unit rounded rectangle, nine-sliced like RoundedRect.
    static std::shared_ptr<Engine::Sprite> SoftRect(int radius, int blur);
    // The outline of a rounded rectangle, `width` units thick, nine-sliced (focus rings, frames).
    static std::shared_ptr<Engine::Sprite> RoundedOutline(int radius, int width);
    // The four corners outside a rounded rectangle, nine-sliced: laid over a square picture in
    // the colour around it, it rounds the picture's corners.
    static std::shared_ptr<Engine::Sprite> RoundedCorners(int radius);
    // A ring of outer radius `radius` and thickness `width`, for radial fills (countdowns); its
    // native size is the ring's diameter.
    static std::shared_ptr<Engine::Sprite> Ring(int radius, int width);
    // A vertical gradient from `top` to `bottom`, stretched over a whole backdrop.
    static std::shared_ptr<Engine::Sprite> VerticalGradient(Engine::Color top, Engine::Color bottom);
};
