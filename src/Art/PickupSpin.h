#pragma once
#include "Engine/Core/Component.h"

// Turns a pickup about its vertical axis so it catches the light.
class PickupSpin : public Engine::Component {
public:
    float degreesPerSecond = 120.0f;
    void Update() override;
};
