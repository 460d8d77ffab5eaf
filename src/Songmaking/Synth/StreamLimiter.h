#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace ContentTools {

// A look-ahead peak limiter fed a block at a time: the gain is already down when a peak
// arrives and recovers slowly after it. It holds the true peak (four-times oversampled) under
// the ceiling, not just the samples. The output lags the input by the look-ahead; Flush gives
// the rest.
class StreamLimiter {
public:
    StreamLimiter(int sampleRate, double ceiling, double lookAheadSeconds = 0.005,
                  double releaseSeconds = 0.1);

    // Appends what is ready to `outLeft`/`outRight` (after `gain` is applied to the input).
    void Process(const float* left, const float* right, size_t frames, double gain,
                 std::vector<float>& outLeft, std::vector<float>& outRight);
    void Flush(std::vector<float>& outLeft, std::vector<float>& outRight);

private:
    void Push(float l, float r, std::vector<float>& outLeft, std::vector<float>& outRight);
    void Emit(std::vector<float>& outLeft, std::vector<float>& outRight);

    double ceiling_;
    size_t lookAhead_;
    double att_, rel_;
    double g_ = 1.0;
    // The delay line: samples, and the gain each one needs on its own.
    std::deque<float> l_, r_;
    std::deque<float> need_;
    // Sliding minimum of the needed gain over the look-ahead: (index, need), increasing need.
    std::deque<std::pair<size_t, float>> min_;
    size_t pushed_ = 0, emitted_ = 0;
    float hist_[2][12] = {};
};

}  // namespace ContentTools
