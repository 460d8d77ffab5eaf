/*
 * Stateless scalar helpers for clamping, blending, wrapping, comparing and rounding, with the
 * blending and wrapping functions built on the clamps.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace Engine {

// Scalar helpers with the engine's usual names, so game code reads like its designers wrote it.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = 1e-6f;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float v) {
        // Nearly equal ends return 0 instead of dividing by almost zero. Otherwise 15 between 10
        // and 20 gives 0.5.
        return std::fabs(b - a) < Epsilon ? 0.0f : Clamp01((v - a) / (b - a));
    }
    static float MoveTowards(float cur, float target, float maxDelta) {
        // Snaps to the target within one step, so it never overshoots.
        if (std::fabs(target - cur) <= maxDelta) return target;
        return cur + (target > cur ? maxDelta : -maxDelta);
    }
    static float Repeat(float t, float length) {
        // Floor makes negatives wrap upwards: -1 with length 3 gives 2. The clamp catches rounding
        // at the ends; length must not be zero.
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        // With length 3, t = 4 stays 4 in the doubled range and folds back to 2.
        return length - std::fabs(t - length);
    }
    static bool Approximately(float a, float b) {
        // The tolerance is 8e-6 for small values and grows with magnitude once it exceeds 8.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    static int RoundToInt(float v) { return static_cast<int>(std::lround(v)); }
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
};

}  // namespace Engine
