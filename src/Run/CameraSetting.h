#pragma once
#include "Engine/Core/Component.h"

// Widens the run camera's view on tall screens so the three columns stay in frame: 45 degrees at
// 16:9 portrait, growing linearly with the height/width ratio (54 at 20:9); 45 in a landscape
// window.
class CameraSetting : public Engine::Component {
public:
    float designField = 45.0f;
    float scaleField = 54.0f;

    void Start() override;
    // Sets the camera's field of view for the screen as it is now.
    void Apply();
    // Field of view for a screen of this size (height / width in portrait).
    float FieldOfView(int screenWidth, int screenHeight) const;
};
