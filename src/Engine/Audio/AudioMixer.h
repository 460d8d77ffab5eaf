#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Audio/PeakLimiter.h"

namespace Engine {

class AudioVoice;

// Sums every voice into the output block, applies the master volume and keeps the result
// inside full scale. One lock covers the voices: the device thread holds it while it renders a
// block (well under a millisecond), the game holds it while it changes a voice.
class AudioMixer {
public:
    std::mutex& mutex() const { return mutex_; }

    void Add(std::shared_ptr<AudioVoice> voice);
    void Remove(const AudioVoice* voice);
    size_t voiceCount() const;

    // Renders `frames` stereo frames at `rate`. `now` is the backend clock at the block's start;
    // `wait` lets streams block until decoded (only when no device thread is waiting on us).
    void Render(float* out, int frames, int rate, double now, bool wait);

    // Master volume, 0..1, and a pause of all output (positions hold while paused).
    void setVolume(float v);
    float volume() const;
    void setPaused(bool p);
    bool paused() const;

    // Restarts every voice's position reports (after the clock they are stamped with changed).
    void RestartReports();
    double limiterGain() const;
    size_t bufferBytes() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<AudioVoice>> voices_;
    float volume_ = 1.0f;
    bool paused_ = false;
    PeakLimiter limiter_;
};

}  // namespace Engine
