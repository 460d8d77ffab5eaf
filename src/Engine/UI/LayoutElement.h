#pragma once
#include "Engine/Core/Component.h"

namespace Engine {

// Size wishes of an element for code that lays out lists and cards (LayoutUtility). A negative
// value means "no wish": the element's own content (text, sprite) decides.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

}  // namespace Engine
