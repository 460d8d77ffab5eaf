#pragma once
#include "Engine/Core/Component.h"

namespace Engine {

// Clips everything below it to its rectangle (as seen on screen, axis-aligned), for pointer
// rays as well as drawing; the usual viewport of a scroll view.
class RectMask2D : public Component {};

}  // namespace Engine
