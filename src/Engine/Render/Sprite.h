#pragma once
#include <memory>
#include <string>

#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector4.h"
#include "Engine/Render/Texture.h"

namespace Engine {

// A rectangle of a texture, in pixels, with a pivot (0..1) and nine-slice borders (l, b, r, t).
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 pivot{0.5f, 0.5f};
    Vector4 border;
    float pixelsPerUnit = 100.0f;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> tex, std::string name = "") {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        if (tex) {
            s->width = static_cast<float>(tex->width());
            s->height = static_cast<float>(tex->height());
        }
        s->texture = std::move(tex);
        return s;
    }
};

}  // namespace Engine
