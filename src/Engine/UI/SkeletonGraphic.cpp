/*
 * Ties an animation state to a canvas graphic: Update advances the state by the frame's time, and
 * OnPopulateMesh draws each track's current entry through one shared painter. Data must be set
 * before Start for the starting animation to be found.
 */
#include "Engine/UI/SkeletonGraphic.h"

#include <algorithm>

#include "Engine/Core/Time.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonData.h"
#include "Engine/UI/VectorPainter.h"

namespace Engine {

bool SkeletonGraphic::Initialize(const std::string& assetName) {
    auto data = SkeletonData::Get(assetName);
    if (!data) return false;
    setSkeletonData(std::move(data));
    return true;
}

void SkeletonGraphic::setSkeletonData(std::shared_ptr<SkeletonData> data) {
    state_.setData(std::move(data));
    SetVerticesDirty();
}

void SkeletonGraphic::Start() {
    // An animation already put on track 0 by other code takes precedence over the starting one.
    if (!startingAnimation.empty() && !state_.GetCurrent(0))
        state_.SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonGraphic::Update() {
    if (freeze) return;
    // The state applies its own timeScale too, so 0.5 on both plays at quarter speed.
    state_.Update((unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * timeScale);
}

void SkeletonGraphic::OnPopulateMesh(std::vector<UIVertex>& out, float) {
    RectTransform* rt = rectTransform();
    const auto& data = state_.data();
    if (!rt || !data) return;
    Rect r = rt->rect();
    // A 200 by 100 rectangle gives a 100 by 100 frame at its centre.
    const float side = std::min(r.width, r.height);
    VectorPainter painter(out, {r.x + r.width * 0.5f, r.y + r.height * 0.5f}, {side, side});
    for (int i = 0; i < state_.trackCount(); ++i) {
        auto e = state_.GetCurrent(i);
        if (!e) continue;
        if (const auto* a = data->FindAnimation(e->animationName); a && a->draw)
            a->draw(painter, e->AnimationTime());
    }
}

}  // namespace Engine
