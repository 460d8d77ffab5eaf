#pragma once

namespace Engine {

class RectTransform;

// Preferred and minimum sizes of an element: its LayoutElement's wishes where set, else what its
// content needs (a text's preferred size, a sprite's native size), else 0.
class LayoutUtility {
public:
    static float GetMinWidth(const RectTransform* rect);
    static float GetMinHeight(const RectTransform* rect);
    static float GetPreferredWidth(const RectTransform* rect);
    static float GetPreferredHeight(const RectTransform* rect);
    static float GetFlexibleWidth(const RectTransform* rect);
    static float GetFlexibleHeight(const RectTransform* rect);
};

}  // namespace Engine
