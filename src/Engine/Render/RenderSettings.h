#pragma once
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector3.h"

namespace Engine {

enum class FogMode { Linear };

// Scene-wide lighting and fog, as the scenes set them.
struct RenderSettings {
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::Linear;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    // Linear fog by distance along the camera's view: clear before start, fog colour past end.
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;
    static inline Color ambientLight{0.4f, 0.4f, 0.4f, 1};
    // Lights the lit shader when the scene has no Light: from above, front and a little left.
    static inline Vector3 defaultLightDirection{0.3f, -1.0f, 0.6f};

    static void Reset() {
        fog = false;
        fogMode = FogMode::Linear;
        fogColor = {0.5f, 0.5f, 0.5f, 1};
        fogStartDistance = 0.0f;
        fogEndDistance = 300.0f;
        ambientLight = {0.4f, 0.4f, 0.4f, 1};
        defaultLightDirection = {0.3f, -1.0f, 0.6f};
    }
    // Fog amount 0 (clear) .. 1 (fog colour) at a view depth.
    static float FogFactor(float depth) {
        if (!fog) return 0.0f;
        float span = fogEndDistance - fogStartDistance;
        if (span <= 1e-6f) return depth >= fogEndDistance ? 1.0f : 0.0f;
        float f = (depth - fogStartDistance) / span;
        return f < 0 ? 0 : (f > 1 ? 1 : f);
    }
};

}  // namespace Engine
