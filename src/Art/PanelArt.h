#pragma once
#include <memory>

namespace Engine {
struct Sprite;
}

// Sprites the panel templates draw with, made in code so the interface needs no image files:
// white shapes that an Image tints with its colour.
class PanelArt {
public:
    // A rounded rectangle, nine-sliced so it stretches to any size with `radius`-pixel corners
    // (one pixel per canvas unit at the default scale). Each call makes a new texture; templates
    // build once per app, so nothing is shared between apps.
    static std::shared_ptr<Engine::Sprite> RoundedRect(int radius);
    // A soft-edged rounded rectangle for drop shadows: alpha falls off over `blur` pixels.
    static std::shared_ptr<Engine::Sprite> SoftRect(int radius, int blur);
};
