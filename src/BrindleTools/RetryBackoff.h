#pragma once
#include <cstdint>

namespace BrindleTools {

// How long a failed download waits before its next attempt: a pause that grows by `factor` from
// `firstMs` after each failure in a row, up to `maxMs`, with a random share (`jitter`) taken off
// so that many devices that failed together (a missing file, a server restart) do not come back
// together. A failure in a row counts only while attempts bring no new bytes.
struct RetryBackoff {
    int64_t firstMs = 500;
    int64_t maxMs = 30000;
    double factor = 2.0;
    double jitter = 0.5;  // the pause is drawn from [base * (1 - jitter), base]

    // The pause after the `failures`-th failure in a row (1 for the first), `random01` in [0, 1).
    int64_t PauseMs(int failures, double random01) const;

    // No pause at all: every retry at once (tests of retry counts).
    static RetryBackoff None() { return {0, 0, 1.0, 0.0}; }
};

}  // namespace BrindleTools
