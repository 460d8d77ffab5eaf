#pragma once
#include <memory>
#include <string>

#include "Engine/UI/Graphic.h"
#include "Engine/UI/SkeletonAnimationState.h"

namespace Engine {

class SkeletonData;

// An animated figure on the interface: the current animation of every track of its state, drawn
// as vector art in its rectangle (a square frame as large as fits), tinted by its colour, so
// fade tweens work on it as on any graphic.
class SkeletonGraphic : public Graphic {
public:
    // Plays on the first frame when set.
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1.0f;
    bool freeze = false;
    bool unscaledTime = false;

    // By asset name ("chest", "newbest", ...); false when there is none.
    bool Initialize(const std::string& assetName);
    void setSkeletonData(std::shared_ptr<SkeletonData> data);
    const std::shared_ptr<SkeletonData>& skeletonData() const { return state_.data(); }
    SkeletonAnimationState& AnimationState() { return state_; }

    void Start() override;
    void Update() override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale) override;
    // The pose can change with any call on the animation state: drawn afresh every frame.
    bool MeshOutdated(float) const override { return true; }

private:
    SkeletonAnimationState state_;
};

}  // namespace Engine
