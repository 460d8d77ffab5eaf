/*
 * Turns progress in 0..1 into an eased value, worked out from the arguments on each call with no
 * stored state. Evaluate clamps the time, then picks one formula per curve; the helpers hold the
 * bounce, elastic and flash arithmetic. Its two extra arguments change meaning by family:
 * overshoot for back, amplitude and period for elastic, flash count and weighting for flash.
 * Outside the flash family the in-out curves pass through 0.5 at t = 0.5, so their halves meet
 * without a jump.
 */
#include "Engine/Tween/Easing.h"

#include <cmath>

// Robert Penner's easing equations (BSD licence), on normalised time; the flash family is our own.

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas of equal steepness. 7.5625 is 2.75 squared, so the first reaches 1 at t = 1/2.75.
// Each later arc is lifted to be 1 where it meets its neighbour: the second spans 0.5/2.75 either
// side of its middle, adding 0.25 to its floor of 0.75. Changing one constant alone opens a jump.
float OutBounce(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
// The same curve turned about its centre: at t = 0 it gives 1 - OutBounce(1) = 0, and the small
// bounces come first.
float InBounce(float t) {
    return 1.0f - OutBounce(1.0f - t);
}

// Phase shift that starts the elastic sine at zero for amplitude a and period p.
float ElasticShift(float& a, float p) {
    // Below 1, asin(1 / a) would be NaN, so the caller's amplitude is raised to 1 through the
    // reference. The shift is then a quarter period, matching asin(1).
    if (a < 1.0f) {
        a = 1.0f;
        return p / 4.0f;
    }
    // For a = 1.70158 and p = 0.3 this is about 0.03. It makes the sine -1 / a at the start of the
    // swing, so amplitude times sine is -1 there and OutElastic's added 1 brings it to 0.
    return p / kTwoPi * std::asin(1.0f / a);
}

enum class FlashShape { Linear, In, Out, InOut };

// The value runs 0 -> 1 -> 0 ... once per flash; `flashes` may be fractional, so the curve can end
// part-way through a flash. A non-zero power shrinks the flashes toward the end (positive) or grows
// them from the start (negative).
float FlashCurve(float t, float flashes, float power, FlashShape shape) {
    if (flashes <= 0.0f) return t;
    // With 4 flashes and t = 0.375 this is ceil(1.5) = 2, local is 0.125 and the falling branch
    // gives x = 0.5. Index 0 counts as falling with a full step behind it, so x is 0 there.
    int step = static_cast<int>(std::ceil(t * flashes));  // 1-based flash index (0 at t = 0)
    float stepLength = 1.0f / flashes;
    float local = t - stepLength * static_cast<float>(step - 1);  // 0..stepLength into this flash
    // Odd flashes climb and even ones fall, so with no weighting 4 flashes end at 0 and 3 end at
    // 1.
    bool rising = step % 2 != 0;
    float x = rising ? local / stepLength : (stepLength - local) / stepLength;
    switch (shape) {
        case FlashShape::Linear:
            break;
        case FlashShape::In:
            x = x * x;
            break;
        case FlashShape::Out:
            x = -x * (x - 2.0f);
            break;
        case FlashShape::InOut: {
            float u = x * 2.0f;
            if (u < 1.0f) {
                x = 0.5f * u * u;
            } else {
                u -= 1.0f;
                x = -0.5f * (u * (u - 2.0f) - 1.0f);
            }
            break;
        }
    }
    float weighted = 0.0f, offset = 0.0f;
    // With 4 flashes at power 1 the first peak is scaled by 3/4 and the offset is 0, so the curve
    // settles on 0. With 3 flashes the offset adds step / 3, so it settles on 1.
    if (power > 0.0f) {
        float whole = std::trunc(flashes);
        offset = flashes - whole;
        if (std::fmod(whole, 2.0f) > 0.0f) offset = 1.0f - offset;
        offset = offset * static_cast<float>(step) / flashes;
        weighted = x * (flashes - static_cast<float>(step)) / flashes;
    } else if (power < 0.0f) {
        power = -power;
        weighted = x * static_cast<float>(step) / flashes;
    }
    // Blends the full flash with its weighted form: power 0 leaves x alone, power 1 uses only the
    // weighted value.
    float res = x + (weighted - x) * power + offset;
    return res > 1.0f ? 1.0f : res;
}

}  // namespace

float Easing::Evaluate(Ease ease, float t, float s, float p) {
    if (!(t > 0.0f)) t = 0.0f;  // also catches NaN
    // The circular curves take the square root of 1 - t * t, which would be NaN past 1.
    if (t > 1.0f) t = 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2.0f);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // Runs from -1 to 0 over the second half. An odd power keeps the minus sign and is
            // added to 1; the fourth-power curve has to subtract.
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1.0f;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1.0f;
            return u * u * u * u * u + 1.0f;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.0f * t * t * t * t * t;
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u * u * u + 1.0f;
        }
        case Ease::InExpo:
            // 2 to the power -10 is about 0.001, so the formula alone would miss 0 at the start,
            // as OutExpo's would miss 1 at its end.
            return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f) return t;
            if (t < 0.5f) return 0.5f * std::pow(2.0f, 10.0f * (2.0f * t - 1.0f));
            return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (2.0f * t - 1.0f)));
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: {
            float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc: {
            float u = t * 2.0f;
            if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
            u -= 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        case Ease::InElastic: {
            if (t == 0.0f || t == 1.0f) return t;
            // Both s and p are copies, so this default and the amplitude raised by ElasticShift
            // last for one call.
            if (p == 0.0f) p = 0.3f;
            float shift = ElasticShift(s, p);
            float u = t - 1.0f;
            return -(s * std::pow(2.0f, 10.0f * u) * std::sin((u - shift) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (t == 0.0f || t == 1.0f) return t;
            if (p == 0.0f) p = 0.3f;
            float shift = ElasticShift(s, p);
            return s * std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * kTwoPi / p) + 1.0f;
        }
        case Ease::InOutElastic: {
            if (t == 0.0f || t == 1.0f) return t;
            if (p == 0.0f) p = 0.3f * 1.5f;
            float shift = ElasticShift(s, p);
            float u = t * 2.0f - 1.0f;
            if (u < 0.0f) return -0.5f * (s * std::pow(2.0f, 10.0f * u) * std::sin((u - shift) * kTwoPi / p));
            return s * std::pow(2.0f, -10.0f * u) * std::sin((u - shift) * kTwoPi / p) * 0.5f + 1.0f;
        }
        case Ease::InBack:
            // The bracket is negative until t = s / (s + 1), about 0.63 for the default s, so the
            // curve dips to about -0.1 before climbing.
            return t * t * ((s + 1.0f) * t - s);
        case Ease::OutBack: {
            float u = t - 1.0f;
            return u * u * ((s + 1.0f) * u + s) + 1.0f;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would halve the dip. The default s becomes about
            // 2.595, whose dip of 0.2 is 0.1 again after scaling.
            float k = s * 1.525f;
            float u = t * 2.0f;
            if (u < 1.0f) return 0.5f * (u * u * ((k + 1.0f) * u - k));
            u -= 2.0f;
            return 0.5f * (u * u * ((k + 1.0f) * u + k) + 2.0f);
        }
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? InBounce(t * 2.0f) * 0.5f : OutBounce(t * 2.0f - 1.0f) * 0.5f + 0.5f;
        case Ease::Flash:
            return FlashCurve(t, s, p, FlashShape::Linear);
        case Ease::InFlash:
            return FlashCurve(t, s, p, FlashShape::In);
        case Ease::OutFlash:
            return FlashCurve(t, s, p, FlashShape::Out);
        case Ease::InOutFlash:
            return FlashCurve(t, s, p, FlashShape::InOut);
    }
    // Reached only for a value outside the enum, which then acts as linear.
    return t;
}

// Returns string literals, so the pointer stays valid and must not be freed. A new curve needs a
// case here and in Evaluate.
const char* Easing::Name(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
        case Ease::Flash:
            return "Flash";
        case Ease::InFlash:
            return "InFlash";
        case Ease::OutFlash:
            return "OutFlash";
        case Ease::InOutFlash:
            return "InOutFlash";
    }
    return "?";
}

}  // namespace Engine
