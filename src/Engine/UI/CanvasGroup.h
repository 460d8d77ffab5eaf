#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Tween/IColorOwner.h"

namespace Engine {

// Opacity and input switches for a whole subtree of the interface. Groups multiply down the
// hierarchy (alpha) and any group that refuses input refuses it for everything below, unless a
// group sets ignoreParentGroups.
//
// As a colour owner only the alpha counts, so fade tweens drive the group's opacity.
class CanvasGroup : public Component, public IColorOwner {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void setAlpha(float a);

    Color color() const override { return {1, 1, 1, alpha_}; }
    void setColor(Color c) override { setAlpha(c.a); }

    // What the groups on an object and its ancestors allow.
    static float GroupAlpha(const SceneObject* obj);
    static bool AllowsInteraction(const SceneObject* obj);
    static bool AllowsRaycasts(const SceneObject* obj);

private:
    float alpha_ = 1.0f;
};

}  // namespace Engine
