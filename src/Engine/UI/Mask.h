#pragma once
#include "Engine/Core/Component.h"

namespace Engine {

// Clips everything below it to its rectangle (as seen on screen, axis-aligned), for pointer
// rays as well as drawing. The graphic on the mask's own object is drawn only when
// showMaskGraphic is set; it still catches pointer rays.
class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

}  // namespace Engine
