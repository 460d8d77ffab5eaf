#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {

class RectTransform;

// A scroll view: dragging moves `content` inside `viewport` (this object's rectangle when none
// is set). Released, the content coasts with inertia, slowed by decelerationRate (the fraction
// of speed kept per second); past an end it stretches (elastic, springing back over about
// `elasticity` seconds), stops (clamped), or goes anywhere (unrestricted). onValueChanged runs
// with the normalised position whenever the content or the view moves or resizes.
//
// Positions are the content's anchored position; normalised positions run 0..1 from the left
// and from the bottom (1 = scrolled to the top).
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    UIEvent<Vector2> onValueChanged;

    RectTransform* content() const { return content_.get(); }
    void setContent(RectTransform* c);
    RectTransform* viewport() const { return viewport_.get(); }
    void setViewport(RectTransform* v);
    // The viewport, or this object's rectangle.
    RectTransform* viewRect() const;

    Vector2 velocity() const { return velocity_; }
    void setVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    Vector2 normalizedPosition();
    void setNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    void setHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition();
    void setVerticalNormalizedPosition(float v);

    void OnEnable() override;
    void LateUpdate() override;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    // Spring used for elastic ends (the usual critically damped smoothing).
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    // How far content dragged `overStretching` past an end shows, for a view of `viewSize`.
    static float RubberDelta(float overStretching, float viewSize);

private:
    struct Box {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
        bool operator==(const Box&) const = default;
    };
    void UpdateBounds();
    Box ContentBoundsInView() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalizedPosition(float value, int axis);
    float NormalizedPosition(int axis);
    bool LocalCursor(const PointerEventData& e, Vector2& out) const;
    void UpdatePrevData();

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Vector2 velocity_{};
    bool dragging_ = false;
    Vector2 pointerStartLocalCursor_{};
    Vector2 contentStartPosition_{};
    Box viewBounds_{}, contentBounds_{};
    Box prevViewBounds_{}, prevContentBounds_{};
    Vector2 prevPosition_{};
    bool hasPrev_ = false;
};

}  // namespace Engine
