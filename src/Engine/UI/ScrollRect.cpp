/*
 * Scrolls a content rectangle inside a viewport by changing the content's anchored position, with
 * both measured in the viewport's local space. UpdateBounds refreshes the two boxes,
 * CalculateOffset tells how far the content must move to cover the view again, and
 * SetContentAnchoredPosition applies a move. Drag events place the content directly; LateUpdate
 * springs it back or lets it glide, samples the drag velocity and reports changes. CalculateOffset
 * reads the stored boxes, so they must be fresh before it is called.
 */
#include "Engine/UI/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Math/Mathf.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"

namespace Engine {

namespace {
float& Axis(Vector2& v, int a) {
    return a == 0 ? v.x : v.y;
}
float Axis(const Vector2& v, int a) {
    return a == 0 ? v.x : v.y;
}
}  // namespace

void ScrollRect::setContent(RectTransform* c) {
    content_ = Ref<RectTransform>(c);
    // The next LateUpdate then only records a new baseline and raises no change event.
    hasPrev_ = false;
}

void ScrollRect::setViewport(RectTransform* v) {
    viewport_ = Ref<RectTransform>(v);
    hasPrev_ = false;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

float ScrollRect::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    // Follows the clamped distance, so a far target is approached no faster than maxSpeed allows;
    // originalTo keeps the real one for the overshoot test.
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the target.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0 ? (output - originalTo) / dt : 0.0f;
    }
    return output;
}

// Gives the distance shown for a pull past the end, which grows ever more slowly and stays below
// viewSize. A pull of 100 in a view of 400 gives (1 - 1 / 1.1375) * 400, about 48.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize == 0) return 0;
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(over);
}

ScrollRect::Box ScrollRect::ContentBoundsInView() const {
    RectTransform* c = content_.get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    // Starts inverted, so the first corner replaces both ends. The result encloses all four
    // corners, which makes rotated or scaled content count at its extent in the view.
    Box b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
          {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    for (auto& w : corners) {
        Vector3 l = v->InverseTransformPoint(w);
        b.min = {std::min(b.min.x, l.x), std::min(b.min.y, l.y)};
        b.max = {std::max(b.max.x, l.x), std::max(b.max.y, l.y)};
    }
    return b;
}

void ScrollRect::UpdateBounds() {
    RectTransform* v = viewRect();
    if (!v) return;
    v->ForceUpdateRectTransforms();
    Rect vr = v->rect();
    viewBounds_ = {{vr.x, vr.y}, {vr.x + vr.width, vr.y + vr.height}};
    RectTransform* c = content_.get();
    if (!c) {
        contentBounds_ = {};
        return;
    }
    contentBounds_ = ContentBoundsInView();
    // Content smaller than the view sits where its pivot puts it, so both ends line up with the
    // view's and there is nothing to scroll.
    auto adjust = [&](Box& cb) {
        Vector2 size = cb.size(), centre = cb.center();
        Vector2 excess = viewBounds_.size() - size;
        Vector2 piv = c->pivot();
        for (int a = 0; a < 2; ++a)
            if (Axis(excess, a) > 0) {
                // Pads the box away from the pivot. In a view from -200 to 200, content from -200
                // to -100 with pivot 0 has its centre moved from -150 to 0 and its size raised to
                // 400, so the box equals the view.
                Axis(centre, a) -= Axis(excess, a) * (Axis(piv, a) - 0.5f);
                Axis(size, a) = Axis(viewBounds_.size(), a);
            }
        cb = {centre - size * 0.5f, centre + size * 0.5f};
    };
    adjust(contentBounds_);
    if (movementType == MovementType::Clamped) {
        // Finds the shift that closes a gap at one end, limited so it opens none at the other. For
        // a view from -200 to 200 and content from -500 to 100, the gaps are 300 and 100, and the
        // box moves by 100 to -400..200.
        Vector2 delta{};
        for (int a = 0; a < 2; ++a) {
            float vmin = Axis(viewBounds_.min, a), vmax = Axis(viewBounds_.max, a);
            float cmin = Axis(contentBounds_.min, a), cmax = Axis(contentBounds_.max, a);
            if (vmax > cmax)
                Axis(delta, a) = std::min(vmin - cmin, vmax - cmax);
            else if (vmin < cmin)
                Axis(delta, a) = std::max(vmin - cmin, vmax - cmax);
        }
        if (delta.sqrMagnitude() > 1e-12f) {
            if (!horizontal) delta.x = 0;
            if (!vertical) delta.y = 0;
            contentBounds_.min += delta;
            contentBounds_.max += delta;
            adjust(contentBounds_);
        }
    }
}

// Returns the correction to add to a move of delta. For a view from -200 to 200 and content that
// would span -150 to 450, x gets -50. Gaps up to 0.001 are ignored, and a locked axis stays at
// zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = contentBounds_.min, mx = contentBounds_.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = viewBounds_.max.x - mx.x;
        float minOffset = viewBounds_.min.x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = viewBounds_.max.y - mx.y;
        float minOffset = viewBounds_.min.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content_.get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->setAnchoredPosition(p);
        // The content moved, so the stored boxes no longer describe it.
        UpdateBounds();
    }
}

bool ScrollRect::LocalCursor(const PointerEventData& e, Vector2& out) const {
    RectTransform* v = viewRect();
    if (!v) return false;
    RenderView view;
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    const bool hasView = canvas && canvas->GetCameraView(view);
    // A null view selects overlay handling, where screen pixels are world units.
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(v, e.position, hasView ? &view : nullptr,
                                                                    out);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // Drops velocity left from an earlier scroll, so the content does not go on gliding.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content_) return;
    UpdateBounds();
    pointerStartLocalCursor_ = {};
    LocalCursor(e, pointerStartLocalCursor_);
    // OnDrag works from this start position and cursor rather than adding steps, so neither
    // rounding nor the rubber band builds up over a drag.
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content_) return;
    Vector2 local;
    if (!LocalCursor(e, local)) return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // The boxes describe the content where it is now, so the move is passed relative to its
    // current position.
    Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        // The position has just been pulled back to the end; this lets it out again by the damped
        // amount. In a view of 400, a pull 100 past the end shows as about 48.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // The velocity is kept, and LateUpdate uses it for the glide after release.
    dragging_ = false;
}

void ScrollRect::OnEnable() {
    hasPrev_ = false;
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content_ ? content_->anchoredPosition() : Vector2{};
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = true;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.get();
    if (!c) return;
    UpdateBounds();
    // Unscaled time keeps scrolling alive while game time is slowed or paused.
    const float dt = Time::unscaledDeltaTime;
    Vector2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
                // Spring back toward the end it was pulled past.
                float speed = Axis(velocity_, a);
                Axis(position, a) = SmoothDamp(Axis(c->anchoredPosition(), a),
                                               Axis(c->anchoredPosition(), a) + Axis(offset, a), speed,
                                               elasticity, std::numeric_limits<float>::infinity(), dt);
                // Speeds under one unit per second are cut to zero, so the motion comes to rest.
                if (std::fabs(speed) < 1) speed = 0;
                Axis(velocity_, a) = speed;
            } else if (inertia) {
                // The rate is the share of speed kept after one second, whatever the frame rate:
                // at 0.25, half a second keeps 0.5.
                Axis(velocity_, a) *= std::pow(decelerationRate, dt);
                if (std::fabs(Axis(velocity_, a)) < 1) Axis(velocity_, a) = 0;
                Axis(position, a) += Axis(velocity_, a) * dt;
            } else {
                Axis(velocity_, a) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Trims a glide that would carry the content past its end in this frame.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // The release speed: recent movement, smoothed over about a tenth of a second.
        Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        // A frame of 0.02 s blends in 20 percent of the new speed; frames of 0.1 s or longer
        // replace the old one entirely.
        velocity_ = Vector2::LerpUnclamped(velocity_, newVelocity, std::min(1.0f, dt * 10.0f));
    }
    if (!hasPrev_ || !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
        c->anchoredPosition() != prevPosition_) {
        const bool first = !hasPrev_;
        // Recorded before the event, so a listener that moves the content causes another event on
        // a later LateUpdate.
        UpdatePrevData();
        if (!first) onValueChanged.Invoke(normalizedPosition());
    }
}

// Gives 0 when the lower ends meet and 1 when the upper ends do. For a view from -200 to 200 and
// content from -300 to 700, it is 100 / 600, about 0.17. Content pulled past an end gives values
// outside 0 to 1.
float ScrollRect::NormalizedPosition(int a) {
    UpdateBounds();
    float cs = Axis(contentBounds_.size(), a), vs = Axis(viewBounds_.size(), a);
    // With nothing to scroll the division would be by zero or by a rounding error, so the result
    // is just one of the ends.
    if (cs <= vs || Mathf::Approximately(cs, vs))
        return Axis(viewBounds_.min, a) > Axis(contentBounds_.min, a) ? 1.0f : 0.0f;
    return (Axis(viewBounds_.min, a) - Axis(contentBounds_.min, a)) / (cs - vs);
}

// The reverse of NormalizedPosition: with the same boxes, 0.5 puts the content's lower end at -200
// - 300 = -500, a move of -200. The value is not clamped, and the horizontal and vertical switches
// are not consulted.
void ScrollRect::SetNormalizedPosition(float value, int a) {
    RectTransform* c = content_.get();
    if (!c) return;
    UpdateBounds();
    float hidden = Axis(contentBounds_.size(), a) - Axis(viewBounds_.size(), a);
    float contentMin = Axis(viewBounds_.min, a) - value * hidden;
    Vector2 pos = c->anchoredPosition();
    float target = Axis(pos, a) + contentMin - Axis(contentBounds_.min, a);
    if (std::fabs(Axis(pos, a) - target) > 0.01f) {
        Axis(pos, a) = target;
        c->setAnchoredPosition(pos);
        // Stops a running glide on this axis, which would otherwise carry the content away from
        // the position just set.
        Axis(velocity_, a) = 0;
        UpdateBounds();
    }
}

Vector2 ScrollRect::normalizedPosition() {
    return {NormalizedPosition(0), NormalizedPosition(1)};
}
void ScrollRect::setNormalizedPosition(Vector2 v) {
    // Each call refreshes the boxes itself, so the second axis sees the result of the first.
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}
float ScrollRect::horizontalNormalizedPosition() {
    return NormalizedPosition(0);
}
void ScrollRect::setHorizontalNormalizedPosition(float v) {
    SetNormalizedPosition(v, 0);
}
float ScrollRect::verticalNormalizedPosition() {
    return NormalizedPosition(1);
}
void ScrollRect::setVerticalNormalizedPosition(float v) {
    SetNormalizedPosition(v, 1);
}

}  // namespace Engine
