/*
 * Cuts a stretch out of both channels and finds the largest absolute sample across them, 0 when
 * empty.
 */
#include "Songmaking/Synth/StereoBuffer.h"

#include <algorithm>
#include <cmath>

namespace ContentTools {

StereoBuffer StereoBuffer::Slice(size_t from, size_t count) const {
    StereoBuffer out;
    out.sampleRate = sampleRate;
    if (from >= frames()) return out;
    // Since from is below frames() here, the subtraction cannot wrap, and a huge count is cut
    // before it is added.
    count = std::min(count, frames() - from);
    out.left.assign(left.begin() + from, left.begin() + from + count);
    out.right.assign(right.begin() + from, right.begin() + from + count);
    return out;
}

float StereoBuffer::Peak() const {
    float p = 0;
    for (float v : left) p = std::max(p, std::fabs(v));
    for (float v : right) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace ContentTools
