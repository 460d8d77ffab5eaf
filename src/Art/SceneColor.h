#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Art/ColorGradient.h"
#include "Engine/Math/Color.h"
#include "Engine/Render/Material.h"

// One colour scheme of a dressing: the sound bars' gradient, the line sprites' tint and the colour
// each of the dressing's materials takes.
struct SceneColor {
    struct SpriteRenderColor {
        std::string spriteName;
        Engine::Color color;
    };
    struct MaterialStruct {
        std::shared_ptr<Engine::Material> material;
        Engine::Color color;
    };
    ColorGradient soundBarGradient;
    std::vector<SpriteRenderColor> spriteRenderColors;
    std::vector<MaterialStruct> materialStructs;
};
