#pragma once
#include "Engine/Core/Component.h"

// A coin beside the track: taken when the ball passes it in the same column, gone 2 s after it
// appears either way.
class ExtraCoin : public Engine::Component {
public:
    static constexpr float EndlessWaitTime = 1.0f;

    void Start() override;
    void Update() override;
};
