/*
 * Scales both channels of a frame by one shared gain, which together with the hold count carries
 * over from call to call, so block borders leave no step.
 */
#include "Engine/Audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void PeakLimiter::Process(float* stereo, int frames, int rate) {
    rate = std::max(rate, 1);
    const double release = std::pow(10.0, kReleaseDbPerSecond / 20.0 / rate);  // per frame
    const int holdFrames = static_cast<int>(kHoldSeconds * rate);
    double g = gain_;
    for (int i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        if (!std::isfinite(l)) l = 0.0f;
        if (!std::isfinite(r)) r = 0.0f;
        const double peak = std::max(std::fabs(l), std::fabs(r));
        if (peak * g > 1.0) {
            // A peak of 2.0 sets the gain to 0.5, landing exactly on full scale.
            g = 1.0 / peak;
            hold_ = holdFrames;
        } else if (g < 1.0) {
            if (peak * g > kNearFullScale)
                hold_ = holdFrames;
            else if (hold_ > 0)
                --hold_;
            else
                g = std::min(1.0, g * release);
        }
        // The clamp catches rounding in peak × (1 / peak), which could end just above 1.
        if (g != 1.0) {
            l = static_cast<float>(std::clamp(l * g, -1.0, 1.0));
            r = static_cast<float>(std::clamp(r * g, -1.0, 1.0));
        }
    }
    gain_ = g;
}

}  // namespace Engine
