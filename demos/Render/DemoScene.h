#pragma once
#include "Engine/Render/UIDrawList.h"

// Scenes for the render benchmark and the renderer's demo picture.
class DemoScene {
public:
    // `boxes` lit boxes in a grid in front of the camera, `particleSystems` looping emitters and
    // `uiQuads` interface quads (in `ui`) over four textures, like a busy screen of the game.
    static void BuildBenchScene(int boxes, int particleSystems, int uiQuads, Engine::UIDrawList& ui);
    // The run's look: a camera behind and above a three-column track of coloured tiles with fog,
    // the kid on a tile, a ball with a trail, sparkles, sprites, and an interface bar.
    static void BuildShowcase(Engine::UIDrawList& ui);
};
