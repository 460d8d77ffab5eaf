#include "Run/CameraSetting.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Camera.h"

float CameraSetting::FieldOfView(int screenWidth, int screenHeight) const {
    if (screenWidth <= 0 || screenHeight <= 0) return designField;
    // The rule is for portrait screens. Carried on to a landscape window it narrows the view to
    // 20 degrees at 16:9 and the ball, low on the screen, leaves the frame; there the columns fit
    // across at the design's own field.
    if (screenWidth > screenHeight) return designField;
    float r = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
    return designField + (scaleField - designField) / (4.0f / 9.0f) * (r - 16.0f / 9.0f);
}

void CameraSetting::Start() {
    Apply();
}

void CameraSetting::Apply() {
    auto* cam = GetComponent<Engine::Camera>();
    if (!cam) {
        Engine::Log::Warning("CameraSetting", "no camera on ", name());
        return;
    }
    cam->fieldOfView = FieldOfView(Engine::Screen::width(), Engine::Screen::height());
}
