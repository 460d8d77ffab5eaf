/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle's size and local
 * position. Size is computed on demand up the parent chain, while the local position is stored in
 * the Transform base and rewritten by Settle. A local position that differs from lastWritten_
 * counts as an outside edit and is folded into the anchored position. The setters shown keep one
 * order: absorb such an edit, change the layout values, then settle against the parent's
 * rectangle. The component lookup at the end is a separate cache, checked by instance ids.
 */
#include "Engine/UI/RectTransform.h"

#include <vector>

#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/Mask.h"
#include "Engine/UI/RectMask2D.h"

namespace Engine {

namespace {
Vector2 XY(Vector3 v) {
    return {v.x, v.y};
}
}  // namespace

RectTransform* RectTransform::parentRectTransform() const {
    return dynamic_cast<RectTransform*>(parent());
}

Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->rect();
    return {};
}

// Recurses up to the first parent that is no rect transform, which counts as size zero. With a
// parent 800 wide, anchors 0.25 to 0.75 and a size delta of 100, the width is 800 * 0.5 + 100 =
// 500.
Vector2 RectTransform::size() const {
    Vector2 ps{};
    if (RectTransform* p = parentRectTransform()) ps = p->size();
    return Vector2::Scale(ps, anchorMax_ - anchorMin_) + sizeDelta_;
}

// The pivot is the local origin: a 200 by 100 element with pivot (0.5, 0) gives (-100, 0, 200,
// 100).
Rect RectTransform::rect() const {
    Vector2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The pivot also picks the point between the two anchors. For anchors 0 to 1, pivot 0.25 and a
// parent rectangle from x -400 with width 800, the reference is -400 + 800 * 0.25 = -200.
Vector2 RectTransform::AnchorReference(const Rect& pr) const {
    Vector2 a = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector2 lp = XY(localPosition());
    // An outside edit is measured from the reference of the last settle, not the current one, so a
    // parent resized since then does not count as movement of this element.
    if (lp != lastWritten_) return lp - lastAnchorRef_;
    return anchoredPosition_;
}

void RectTransform::AbsorbLocalEdit() {
    // This must come before lastWritten_ is updated, because anchoredPosition() detects the edit
    // by comparing against it.
    anchoredPosition_ = anchoredPosition();
    lastWritten_ = XY(localPosition());
}

void RectTransform::Settle(const Rect& pr) {
    // Absorb while lastAnchorRef_ still holds the old reference; replacing that first would
    // distort the edit's offset.
    AbsorbLocalEdit();
    Vector2 ref = AnchorReference(pr);
    Vector2 target = ref + anchoredPosition_;
    lastAnchorRef_ = ref;
    lastWritten_ = target;
    Vector3 lp = localPosition();
    if (lp.x != target.x || lp.y != target.y) Transform::setLocalPosition({target.x, target.y, lp.z});
}

void RectTransform::OnParentChanged() {
    // A reparent that kept the world position moved the local position: measure the anchored
    // position from the new parent. One that kept the local values keeps the anchored position.
    Rect pr = parentRect();
    Vector2 lp = XY(localPosition());
    if (lp != lastWritten_) anchoredPosition_ = lp - AnchorReference(pr);
    // Makes the absorb step inside Settle see no edit. Otherwise it would measure the new local
    // position from the old parent's reference point.
    lastWritten_ = lp;
    Settle(pr);
}

// The size delta and anchored position keep their values, so the rectangle itself changes: under a
// parent 800 wide, moving this anchor from 0.5 to 0 adds 400 to the width.
void RectTransform::setAnchorMin(Vector2 v) {
    AbsorbLocalEdit();
    anchorMin_ = v;
    Resettle();
}

void RectTransform::setAnchorMax(Vector2 v) {
    AbsorbLocalEdit();
    anchorMax_ = v;
    Resettle();
}

void RectTransform::setPivot(Vector2 v) {
    AbsorbLocalEdit();
    pivot_ = v;
    Resettle();
}

void RectTransform::setSizeDelta(Vector2 v) {
    AbsorbLocalEdit();
    sizeDelta_ = v;
    Resettle();
}

void RectTransform::setAnchoredPosition(Vector2 v) {
    // Clears a pending outside edit first; left pending, it would be absorbed inside Settle and
    // overwrite the new value.
    AbsorbLocalEdit();
    anchoredPosition_ = v;
    Resettle();
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition().z};
}

void RectTransform::setAnchoredPosition3D(Vector3 v) {
    setAnchoredPosition({v.x, v.y});
    // Read again after the call above, which may have moved x and y.
    Vector3 lp = localPosition();
    if (lp.z != v.z) Transform::setLocalPosition({lp.x, lp.y, v.z});
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

// Moves the lower-left corner and leaves offsetMax alone. With anchored position 10, size delta
// 100 and pivot 0.5 the offsets are -40 and 60; setting -20 gives an offset of 20, size delta 80
// and anchored position 20, so the far corner stays at 60.
void RectTransform::setOffsetMin(Vector2 v) {
    AbsorbLocalEdit();
    Vector2 offset = v - (anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_));
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
    Resettle();
}

void RectTransform::setOffsetMax(Vector2 v) {
    AbsorbLocalEdit();
    Vector2 offset = v - (anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_));
    sizeDelta_ += offset;
    // The pivot's share of the growth goes to the position, which keeps offsetMin where it was.
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
    Resettle();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    Vector2 ps{};
    if (RectTransform* p = parentRectTransform()) ps = p->size();
    Vector2 sd = sizeDelta_;
    if (axis == Axis::Horizontal)
        sd.x = s - ps.x * (anchorMax_.x - anchorMin_.x);
    else
        sd.y = s - ps.y * (anchorMax_.y - anchorMin_.y);
    setSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
    AbsorbLocalEdit();
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    if (horizontal) {
        anchorMin_.x = anchorMax_.x = anchor;
        sizeDelta_.x = s;
        // From the right edge with inset 10, size 100 and pivot 0.5, the pivot lands at -10 - 50 =
        // -60, which puts the element's right side at -10.
        anchoredPosition_.x = fromEnd ? -inset - s * (1.0f - pivot_.x) : inset + s * pivot_.x;
    } else {
        anchorMin_.y = anchorMax_.y = anchor;
        sizeDelta_.y = s;
        anchoredPosition_.y = fromEnd ? -inset - s * (1.0f - pivot_.y) : inset + s * pivot_.y;
    }
    Resettle();
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Rect r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.height, 0};
    out[2] = {r.x + r.width, r.y + r.height, 0};
    out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    // The matrix depends on local positions, so they are settled before it is read.
    ForceUpdateRectTransforms();
    GetLocalCorners(out);
    const Matrix4x4& m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint3x4(out[i]);
}

void RectTransform::ForceUpdateRectTransforms() const {
    // Settle from the outermost rect ancestor down, each against its settled parent.
    std::vector<RectTransform*> chain;
    for (Transform* t = const_cast<RectTransform*>(this); t; t = t->parent()) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        // The chain ends at the first ancestor that is no rect transform, even if others lie above
        // it.
        if (!rt) break;
        chain.push_back(rt);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Resettle();
}

// Returns a reference to the cache, which a later call may refill, so its contents should not be
// held across component changes. The first component of each kind wins, except canvas groups,
// which are all collected in component order.
const RectTransform::UIParts& RectTransform::uiParts() const {
    SceneObject* o = gameObject();
    if (!o) {
        parts_ = {};
        return parts_;
    }
    const auto& comps = o->components();
    bool same = partsValid_ && comps.size() == partsIds_.size();
    // Instance ids, not addresses: a new component may reuse a destroyed one's memory.
    for (size_t i = 0; same && i < comps.size(); ++i)
        same = comps[i]->GetInstanceID() == partsIds_[i] && comps[i]->alive();
    if (same) return parts_;
    parts_ = {};
    partsIds_.clear();
    for (const auto& c : comps) {
        partsIds_.push_back(c->GetInstanceID());
        if (!c->alive()) {
            partsIds_.back() = 0;  // a dead component forces a new look once it is gone
            continue;
        }
        Component* raw = c.get();
        if (!parts_.graphic)
            if (auto* g = dynamic_cast<Graphic*>(raw)) {
                parts_.graphic = g;
                continue;
            }
        if (auto* cg = dynamic_cast<CanvasGroup*>(raw)) {
            parts_.groups.push_back(cg);
            continue;
        }
        if (!parts_.canvas)
            if (auto* cv = dynamic_cast<Canvas*>(raw)) {
                parts_.canvas = cv;
                continue;
            }
        if (!parts_.mask)
            if (auto* m = dynamic_cast<Mask*>(raw)) {
                parts_.mask = m;
                continue;
            }
        if (!parts_.rectMask)
            if (auto* m = dynamic_cast<RectMask2D*>(raw)) parts_.rectMask = m;
    }
    partsValid_ = true;
    return parts_;
}

}  // namespace Engine
