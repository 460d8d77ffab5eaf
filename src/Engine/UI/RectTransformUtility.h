#pragma once
#include <cstddef>

#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/RenderView.h"

namespace Engine {

class Camera;
class RectTransform;

// Conversions between screen pixels (origin bottom-left) and interface rectangles. `cam` is the
// camera that shows the rectangle's canvas; null means a screen-space overlay canvas, whose world
// units are screen pixels.
class RectTransformUtility {
public:
    // The line through a screen point: its origin and (unnormalised) direction in world space.
    static void ScreenPointToRay(const RenderView* cam, Vector2 screenPoint, Vector3& origin,
                                 Vector3& direction);
    static Vector2 WorldToScreenPoint(const RenderView* cam, Vector3 worldPoint);
    // Where the screen point's line meets the rectangle's plane. False when it runs parallel.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const RenderView* cam, Vector3& worldPoint);
    // The same point in the rectangle's local space (relative to its pivot).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const RenderView* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const RenderView* cam);

    // The same through a camera component (null: overlay), as game code holds its canvas's camera.
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* cam);
    // A bare null means an overlay canvas.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   std::nullptr_t, Vector2& localPoint) {
        return ScreenPointToLocalPointInRectangle(rect, screenPoint, static_cast<const RenderView*>(nullptr),
                                                  localPoint);
    }
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   std::nullptr_t, Vector3& worldPoint) {
        return ScreenPointToWorldPointInRectangle(rect, screenPoint, static_cast<const RenderView*>(nullptr),
                                                  worldPoint);
    }
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, std::nullptr_t) {
        return RectangleContainsScreenPoint(rect, screenPoint, static_cast<const RenderView*>(nullptr));
    }
};

}  // namespace Engine
