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
        // Wrapped in one step, not a span at a time: how far the node went in one frame is not
        // ours to bound (a level's tempo sets the speed), and far enough a float stops moving by
        // a span at all.
        if (span > 0.0f && p.z < behind) {
            const float wrapped = behind + std::fmod(p.z - behind, span);
            p.z = std::isfinite(wrapped) ? (wrapped < behind ? wrapped + span : wrapped) : behind;
        }
        c->setLocalPosition(p);
    }
}
