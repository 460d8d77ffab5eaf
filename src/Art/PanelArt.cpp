#include "Art/PanelArt.h"

#include <algorithm>
#include <cmath>

#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

namespace {

// Distance from a pixel centre to a rounded rectangle of half-size (h, h) with corner radius r,
// negative inside.
float RoundedDistance(float px, float py, float h, float r) {
    float qx = std::abs(px) - (h - r), qy = std::abs(py) - (h - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

std::shared_ptr<Engine::Sprite> Make(int radius, int blur) {
    radius = std::max(radius, 1);
    blur = std::max(blur, 0);
    const int corner = radius + blur;
    const int size = corner * 2 + 2;  // two stretchable pixels in the middle
    auto tex = std::make_shared<Engine::Texture>(size, size);
    const float h = size / 2.0f - blur;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = RoundedDistance(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f, h,
                                      static_cast<float>(radius));
            float a;
            if (blur > 0) {
                float t = std::clamp(1.0f - (d + blur * 0.5f) / blur, 0.0f, 1.0f);
                a = t * t * (3 - 2 * t);
            } else {
                a = std::clamp(0.5f - d, 0.0f, 1.0f);  // one pixel of antialiasing
            }
            tex->SetPixel(x, y, {1, 1, 1, a});
        }
    }
    tex->Apply();
    tex->name = blur > 0 ? "PanelSoftRect" : "PanelRoundedRect";
    auto sprite = Engine::Sprite::Create(tex, tex->name);
    const float b = static_cast<float>(corner);
    sprite->border = {b, b, b, b};
    return sprite;
}

}  // namespace

std::shared_ptr<Engine::Sprite> PanelArt::RoundedRect(int radius) {
    return SoftRect(radius, 0);
}

std::shared_ptr<Engine::Sprite> PanelArt::SoftRect(int radius, int blur) {
    return Make(radius, blur);
}
