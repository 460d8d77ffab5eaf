/*
 * Computes a capped exponential pause and takes a random part off it.
 */
#include "BrindleTools/RetryBackoff.h"

#include <algorithm>
#include <cmath>

namespace BrindleTools {

int64_t RetryBackoff::PauseMs(int failures, double random01) const {
    if (failures < 1 || firstMs <= 0 || maxMs <= 0) return 0;
    // Grown in double and capped before it can overflow.
    double base = static_cast<double>(firstMs);
    // A factor below 1 counts as 1, so the base never shrinks.
    for (int i = 1; i < failures && base < static_cast<double>(maxMs); ++i) base *= std::max(1.0, factor);
    base = std::min(base, static_cast<double>(maxMs));
    const double j = std::clamp(jitter, 0.0, 1.0);
    const double r = std::clamp(random01, 0.0, 1.0);
    // With the defaults, failure 3 has base 500 * 2 * 2 = 2000, and random01 0.5 gives 2000 * 0.75
    // = 1500 ms.
    return static_cast<int64_t>(std::llround(base * (1.0 - j * r)));
}

}  // namespace BrindleTools
