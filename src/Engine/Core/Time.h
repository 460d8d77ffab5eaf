#pragma once
#include <cstdint>

namespace Engine {

// Frame timing as game code reads it. Written by the App once per frame.
struct Time {
    static inline float deltaTime = 0.0f;          // scaled, capped by maximumDeltaTime
    static inline float unscaledDeltaTime = 0.0f;  // capped, not scaled
    static inline double time = 0.0;               // scaled time since start
    static inline double unscaledTime = 0.0;
    static inline double realtimeSinceStartup = 0.0;
    static inline float timeScale = 1.0f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline int64_t frameCount = 0;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        time = unscaledTime = realtimeSinceStartup = 0.0;
        timeScale = 1.0f;
        maximumDeltaTime = 1.0f / 3.0f;
        frameCount = 0;
    }
};

}  // namespace Engine
