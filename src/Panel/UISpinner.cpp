#include "Panel/UISpinner.h"

#include <cmath>

#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"

void UISpinner::Update() {
    angle_ = std::fmod(angle_ + degreesPerSecond * Engine::Time::unscaledDeltaTime, 360.0f);
    // Clockwise on screen is a negative turn about the view axis.
    transform()->setLocalEulerAngles({0, 0, -angle_});
}
