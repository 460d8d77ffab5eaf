#pragma once
#include <cstddef>
#include <vector>

namespace ContentTools {

// Two channels of float samples at one rate.
struct StereoBuffer {
    int sampleRate = 44100;
    std::vector<float> left;
    std::vector<float> right;

    StereoBuffer() = default;
    StereoBuffer(int rate, size_t frames) : sampleRate(rate), left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
    double seconds() const { return static_cast<double>(left.size()) / sampleRate; }
    void Resize(size_t frames) {
        left.resize(frames, 0.0f);
        right.resize(frames, 0.0f);
    }
    // The part [from, from + count), clipped to the buffer.
    StereoBuffer Slice(size_t from, size_t count) const;
    float Peak() const;
};

}  // namespace ContentTools
