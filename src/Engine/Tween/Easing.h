#pragma once

namespace Engine {

// Easing curves by their usual names. Every curve maps 0 to 0 and 1 to 1, except the flash family,
// which ends wherever its last flash stops.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    // Flashes between start and end. overshoot = number of flashes; period in -1..1 weights them
    // toward the start (negative) or the end (positive), 0 keeps them all full.
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

// Evaluates the curves on normalised time.
class Easing {
public:
    // Back curves' overshoot (10% past the end) and the elastic curves' amplitude.
    static constexpr float DefaultOvershoot = 1.70158f;
    // 0 means "the curve's own": 0.3 for the elastic curves (0.45 in-out), unweighted flashes.
    static constexpr float DefaultPeriod = 0.0f;

    // t in 0..1 (values outside are clamped).
    static float Evaluate(Ease ease, float t, float overshootOrAmplitude = DefaultOvershoot,
                          float period = DefaultPeriod);
    static const char* Name(Ease ease);
};

}  // namespace Engine
