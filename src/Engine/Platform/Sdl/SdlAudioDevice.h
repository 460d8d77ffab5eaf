#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

#include "Engine/Audio/AudioBackend.h"

namespace Engine {

// The sound card through SDL2: float stereo, 48 kHz asked for (the device may choose another
// rate; the mixer resamples to whatever it gets), blocks of 256 frames: 5.3 ms per callback and
// about two blocks, 10.7 ms, between rendering and hearing. SDL_AUDIODRIVER=dummy gives a device
// that consumes audio in real time without a sound card.
class SdlAudioDevice : public AudioBackend {
public:
    static constexpr int kRequestedRate = 48000;
    static constexpr int kRequestedFrames = 256;

    explicit SdlAudioDevice(int rate = kRequestedRate, int frames = kRequestedFrames);
    ~SdlAudioDevice() override;

    const char* name() const override { return "sdl"; }
    bool Start(RenderFn render) override;
    void Stop() override;
    int sampleRate() const override { return rate_; }
    int bufferFrames() const override { return frames_; }
    double outputLatency() const override;
    double Now() const override;
    bool lost() const override;

    // Which SDL driver is in use ("pulseaudio", "alsa", "dummy", ...), empty before Start.
    const char* driver() const { return driver_; }
    int64_t callbacks() const { return callbacks_.load(); }
    // Retries after the first failure stay out of the log.
    bool quiet = false;

private:
    static void Callback(void* self, uint8_t* stream, int len);

    int requestedRate_, requestedFrames_;
    int rate_ = 0, frames_ = 0;
    uint32_t device_ = 0;
    bool subsystem_ = false;
    const char* driver_ = "";
    RenderFn render_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> callbacks_{0};
};

}  // namespace Engine
