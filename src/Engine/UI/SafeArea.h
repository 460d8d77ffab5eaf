#pragma once
#include "Engine/Core/Component.h"

namespace Engine {

// Keeps its rect transform on the screen's safe area (clear of notches and rounded corners):
// anchors follow the safe area as fractions of the canvas, offsets stay zero.
class SafeArea : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Fits the rectangle now; the interface system calls it on every layout pass.
    void Apply();

private:
    bool registered_ = false;
};

}  // namespace Engine
