/*
 * Turns requested seconds into rendered blocks, rounding the running total rather than each
 * request so that fractions of a frame carry over to the next call.
 */
#include "Engine/Audio/NullAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace Engine {

NullAudioBackend::NullAudioBackend(int rate) : rate_(rate > 0 ? rate : kDefaultRate) {
    block_.resize(static_cast<size_t>(kBlockFrames) * 2);
}

bool NullAudioBackend::Start(RenderFn render) {
    render_ = std::move(render);
    return true;
}

void NullAudioBackend::Pull(double seconds) {
    if (!(seconds > 0.0)) return;
    seconds_ += seconds;
    const auto target = static_cast<int64_t>(std::llround(seconds_ * rate_));
    while (pulledFrames_ < target) {
        int n = static_cast<int>(std::min<int64_t>(kBlockFrames, target - pulledFrames_));
        // Taken before pulledFrames_ grows, so the callback gets the clock time of the block's
        // first frame.
        double start = Now();
        if (render_)
            render_(block_.data(), n, rate_, start);
        else
            std::fill(block_.begin(), block_.begin() + 2 * n, 0.0f);
        pulledFrames_ += n;
        if (tap) tap(block_.data(), n);
    }
}

}  // namespace Engine
