#pragma once
#include "Engine/Core/Component.h"

// Turns its element clockwise while it is shown, in real time: the loading spinner.
class UISpinner : public Engine::Component {
public:
    float degreesPerSecond = 300.0f;
    void Update() override;
    float angle() const { return angle_; }

private:
    float angle_ = 0;
};
