/*
 * Keeps one output backend running and connects its render callback to the mixer. A device is
 * opened if wanted, with the null backend standing in when that fails or the device is lost.
 * OnPhase does the upkeep at Input: it replaces a lost backend, pulls a frame-driven one, frees
 * what the mixer released and counts down to the next device attempt. Each change of backend
 * restarts the mixer's position reports.
 */
#include "Engine/Audio/AudioSystem.h"

#include <cstdlib>
#include <cstring>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Sdl/SdlAudioDevice.h"

namespace Engine {

AudioSystem::AudioSystem() {
    AudioClip::RegisterResourceLoader();
    const char* env = std::getenv("RHYTHMORA_AUDIO");
    const bool forcedNull = env && std::strcmp(env, "null") == 0;
    const bool headless = App::Exists() && App::Current().platform().headless();
    wantDevice_ = !headless && !forcedNull;
    if (!wantDevice_ || !TryDevice(false)) {
        Install(std::make_unique<NullAudioBackend>());
        // Set only when a device was wanted but did not open; a chosen null backend is not
        // retried.
        fallback_ = wantDevice_;
        retryIn_ = kReopenSeconds;
    }
}

AudioSystem::~AudioSystem() {
    // The callback renders through mixer_, so it has to end before the members go.
    if (backend_) backend_->Stop();
}

AudioBackend::RenderFn AudioSystem::RenderFor(const AudioBackend& backend) {
    // Without a device thread nobody is kept waiting, so streams may block until decoded.
    const bool wait = backend.framePulled();
    return [this, wait](float* out, int frames, int rate, double now) {
        mixer_.Render(out, frames, rate, now, wait);
    };
}

void AudioSystem::Install(std::unique_ptr<AudioBackend> backend) {
    // The old backend stops before the new one starts, so the two do not drive the mixer at once.
    if (backend_) backend_->Stop();
    backend_.reset();
    if (!backend->Start(RenderFor(*backend))) {
        Log::Warning("Audio", "audio backend '", backend->name(), "' failed to start; playing silently");
        backend = std::make_unique<NullAudioBackend>();
        backend->Start(RenderFor(*backend));
    }
    backend_ = std::move(backend);
    // Positions were stamped with the old backend's clock.
    mixer_.RestartReports();
}

bool AudioSystem::TryDevice(bool quiet) {
    auto device = std::make_unique<SdlAudioDevice>();
    device->quiet = quiet;
    // Started before the current backend is touched, so a failed attempt leaves that one running.
    if (!device->Start(RenderFor(*device))) return false;
    if (backend_) backend_->Stop();
    backend_ = std::move(device);
    mixer_.RestartReports();
    return true;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    wantDevice_ = false;  // the caller chose
    fallback_ = false;
    Install(std::move(backend));
}

void AudioSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input) return;
    if (backend_->lost()) {
        Log::Warning("Audio", "audio device lost; playing silently until it is back");
        // Also turns retries back on for a backend given to SetBackend, which had cleared this.
        wantDevice_ = true;
        fallback_ = true;
        retryIn_ = kReopenSeconds;
        Install(std::make_unique<NullAudioBackend>());
    }
    if (backend_->framePulled()) backend_->Pull(Time::unscaledDeltaTime);
    mixer_.Collect();  // what the renderer let go of is freed here, never on its thread
    if (fallback_ && wantDevice_) {
        retryIn_ -= Time::unscaledDeltaTime;
        if (retryIn_ <= 0.0) {
            // Reset before the attempt, so a failure waits another full interval.
            retryIn_ = kReopenSeconds;
            if (TryDevice(true)) {
                fallback_ = false;
                Log::Info("Audio", "audio device back");
            }
        }
    }
}

void AudioSystem::OnFocus(bool focused) {
    unfocused_ = !focused;
    UpdatePause();
}

void AudioSystem::setPause(bool p) {
    userPaused_ = p;
    UpdatePause();
}

// The two causes are stored apart, so regaining focus does not undo a setPause(true).
// runInBackground is read only here, so changing it takes effect at the next focus or pause
// change.
void AudioSystem::UpdatePause() {
    // A phone app in the background is silent and its music holds still, unless asked to run on.
    mixer_.setPaused(userPaused_ || (unfocused_ && !Application::runInBackground));
}

}  // namespace Engine
