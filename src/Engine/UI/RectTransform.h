#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Transform.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Platform/Platform.h"

namespace Engine {

class Canvas;
class CanvasGroup;
class Graphic;
class Mask;
class RectMask2D;

// The transform of an interface element: a rectangle placed relative to its parent's rectangle by
// anchors (fractions of the parent), a pivot (fraction of itself), an anchored position (pivot to
// anchor reference point) and a size delta (size beyond the anchors' span).
//
// The local position is derived: it follows the anchored position and the parent's size. A local
// position written through the Transform base (a move tween, say) is taken as a new anchored
// position at the next layout, so both views stay consistent.
class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void setPivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vector2 v);
    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void setAnchoredPosition3D(Vector3 v);
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 v);

    // The rectangle in local space: (x, y) is its lower-left corner relative to the pivot.
    Rect rect() const;
    Vector2 size() const;
    // Corners in order bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, `inset` from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Brings this element and its ancestors' local positions up to date now (the interface does it
    // every frame before events and before drawing).
    void ForceUpdateRectTransforms() const;

    // The parent's rectangle, or an empty one at the origin when the parent is no rect transform.
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Layout step for a parent whose rectangle is known and settled.
    void Settle(const Rect& parentRect);

    // The interface components on this object (alive ones; enabled or not). Found again only
    // when the object's components change: the interface walks every element every frame.
    struct UIParts {
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
        Mask* mask = nullptr;
        RectMask2D* rectMask = nullptr;
        std::vector<CanvasGroup*> groups;
    };
    const UIParts& uiParts() const;

protected:
    void OnParentChanged() override;

private:
    Vector2 AnchorReference(const Rect& parentRect) const;
    void Resettle() { Settle(parentRect()); }
    // Records the anchored position implied by an outside edit of the local position.
    void AbsorbLocalEdit();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_{};
    // The local position this class last wrote and the anchor point it was measured from.
    Vector2 lastWritten_{};
    Vector2 lastAnchorRef_{};

    mutable UIParts parts_;
    mutable std::vector<uint64_t> partsIds_;  // instance ids of the components when parts_ was found
    mutable bool partsValid_ = false;
};

}  // namespace Engine
