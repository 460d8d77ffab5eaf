/*
 * Combines the canvas groups on an object and its ancestors into one opacity or one yes or no. The
 * three queries walk up the same way, skipping disabled groups and ending after the first object
 * where an enabled group ignores its parents.
 */
#include "Engine/UI/CanvasGroup.h"

#include <cmath>

#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Mathf.h"

namespace Engine {

void CanvasGroup::setAlpha(float a) {
    // NaN and infinities become fully opaque and never reach the clamp.
    alpha_ = std::isfinite(a) ? Mathf::Clamp01(a) : 1.0f;
}

float CanvasGroup::GroupAlpha(const SceneObject* obj) {
    float a = 1.0f;
    for (const SceneObject* o = obj; o; o = o->parentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha_;
            // Other groups on the same object still count. Alpha 0.5 under 0.5 gives 0.25, or 0.5
            // if the lower group ignores its parents.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject* obj) {
    for (const SceneObject* o = obj; o; o = o->parentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // A refusal is final, whatever this group's ignoreParentGroups says.
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject* obj) {
    for (const SceneObject* o = obj; o; o = o->parentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->blocksRaycasts) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace Engine
