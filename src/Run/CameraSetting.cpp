#include "Run/CameraSetting.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Camera.h"

float CameraSetting::FieldOfView(int screenWidth, int screenHeight) const {
    if (screenWidth <= 0 || screenHeight <= 0) return designField;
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
