#pragma once
#include "Engine/Core/Component.h"

// A pulse on every landing: the node swells to scaleVal and back in 0.2 s.
class MusicFestEffect : public Engine::Component {
public:
    float scaleVal = 1.15f;

    void Awake() override;
    void Pulse();
};
