#pragma once
#include "Engine/Math/Color.h"

namespace Engine {

// Anything with one tintable colour (a renderer's material colour, an interface graphic, a
// skeletal-animation graphic): what fade and colour tweens drive.
class IColorOwner {
public:
    virtual ~IColorOwner() = default;
    virtual Color color() const = 0;
    virtual void setColor(Color c) = 0;
};

}  // namespace Engine
