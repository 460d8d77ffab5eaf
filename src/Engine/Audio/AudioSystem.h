#pragma once
#include <memory>
#include <string>

#include "Engine/Audio/AudioBackend.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/App.h"

namespace Engine {

// The engine's audio: the mixer every AudioSource plays through and the backend it plays to.
// Obtained with App::Current().GetSystem<AudioSystem>() (AudioSystem::Get()).
//
// Backend choice: a headless platform gets the null backend (no device; sources advance with the
// virtual clock). A window platform gets the SDL device, unless RHYTHMORA_AUDIO=null asks for
// silence. When the device cannot be opened or goes away, the null backend takes over (the game
// runs on, silently, with music time still moving) and the device is tried again every few seconds.
//
// Each frame, at the Input phase (before any Update reads a source's time), a frame-pulled backend
// renders exactly the frame's unscaled delta.
class AudioSystem : public EngineSystem {
public:
    static constexpr double kReopenSeconds = 5.0;

    AudioSystem();
    ~AudioSystem() override;

    static AudioSystem& Get() { return App::Current().GetSystem<AudioSystem>(); }

    void OnPhase(FramePhase phase) override;
    void OnFocus(bool focused) override;

    AudioMixer& mixer() { return mixer_; }
    AudioBackend& backend() { return *backend_; }
    // Swaps the output (tests hand in a scripted device). A backend that fails to start is
    // replaced by the null backend.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    int sampleRate() const { return backend_->sampleRate(); }
    int bufferFrames() const { return backend_->bufferFrames(); }
    double outputLatency() const { return backend_->outputLatency(); }
    // The backend clock, the time base of the music clock.
    double Now() const { return backend_->Now(); }
    // True while the null backend stands in for a device that failed or went away.
    bool deviceMissing() const { return fallback_; }

    // Master volume (0..1) and pause of all audio, like a listener's.
    void setVolume(float v) { mixer_.setVolume(v); }
    float volume() const { return mixer_.volume(); }
    void setPause(bool p);
    bool pause() const { return userPaused_; }

private:
    void Install(std::unique_ptr<AudioBackend> backend);
    AudioBackend::RenderFn RenderFor(const AudioBackend& backend);
    void UpdatePause();
    bool TryDevice(bool quiet);

    AudioMixer mixer_;
    std::unique_ptr<AudioBackend> backend_;
    bool wantDevice_ = false;
    bool fallback_ = false;
    double retryIn_ = 0.0;
    bool userPaused_ = false;
    bool unfocused_ = false;
};

}  // namespace Engine
