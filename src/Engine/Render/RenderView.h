#pragma once
#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Platform/Platform.h"

namespace Engine {

// One camera as the renderer sees it for one pass.
struct RenderView {
    Matrix4x4 view;  // world to camera (left-handed, looking down +z)
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Vector3 position;
    Vector3 forward{0, 0, 1};
    Vector3 up{0, 1, 0};
    Vector3 right{1, 0, 0};
    bool orthographic = false;
    Rect pixelRect;  // in screen pixels, origin bottom-left
    float nearClip = 0.3f, farClip = 1000.0f;
    int cullingMask = ~0;
};

}  // namespace Engine
