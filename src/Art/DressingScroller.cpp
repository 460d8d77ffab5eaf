#include "Art/DressingScroller.h"

#include <cmath>

#include "Engine/Core/Transform.h"
#include "Engine/Render/Material.h"

void DressingScroller::Start() {
    lastZ_ = transform()->position().z;
}

void DressingScroller::LateUpdate() {
    Engine::Transform* t = transform();
    const float z = t->position().z;
    const float dz = z - lastZ_;
    lastZ_ = z;
    if (floor && floorTileLength > 0.0f) {
        if (auto m = floor->sharedMaterial()) {
            float v = std::fmod(z / floorTileLength, 1.0f);
            m->SetTextureOffset(Engine::ShaderProperty::BaseMap(), {0.0f, v});
        }
    }
    if (dz == 0.0f) return;
    for (int i = 0; i < t->childCount(); ++i) {
        Engine::Transform* c = t->GetChild(i);
        Engine::Vector3 p = c->localPosition();
        p.z -= dz;
        if (span > 0.0f)
            while (p.z < behind) p.z += span;
        c->setLocalPosition(p);
    }
}
