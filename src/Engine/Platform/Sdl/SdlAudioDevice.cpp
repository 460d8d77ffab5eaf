/*
 * Opens an SDL output device and lets SDL's audio thread pull float stereo blocks from the render
 * function given to Start. Start fills in everything the callback reads while the device is still
 * paused, then sets it running. Stop undoes a full or a half-finished Start and may be called
 * repeatedly; Start and the destructor both rely on that.
 */
#include "Engine/Platform/Sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>

#include "Engine/Core/Log.h"

namespace Engine {

SdlAudioDevice::SdlAudioDevice(int rate, int frames) : requestedRate_(rate), requestedFrames_(frames) {}

SdlAudioDevice::~SdlAudioDevice() {
    Stop();
}

bool SdlAudioDevice::Start(RenderFn render) {
    Stop();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!quiet) Log::Warning("Audio", "no audio subsystem: ", SDL_GetError());
        return false;
    }
    subsystem_ = true;
    render_ = std::move(render);
    SDL_AudioSpec want{}, have{};
    want.freq = requestedRate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(requestedFrames_);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    // Just the rate may differ from the request; SDL converts format and channels, so Callback can
    // count on two floats per frame.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        if (!quiet) Log::Warning("Audio", "no audio device: ", SDL_GetError());
        Stop();
        return false;
    }
    rate_ = have.freq;
    frames_ = have.samples;
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    Log::Info("Audio", "audio device open: ", driver_, ", ", rate_, " Hz, ", frames_, " frames per block (",
              1000.0 * frames_ / rate_, " ms), output latency about ", 1000.0 * outputLatency(), " ms");
    // SDL opens devices paused. Unpausing comes last because the callback reads rate_ from another
    // thread.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Stop() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // joins SDL's audio thread: no callback runs after this
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
    render_ = nullptr;
}

double SdlAudioDevice::outputLatency() const {
    // The block being played plus the one queued behind it.
    return rate_ > 0 ? 2.0 * frames_ / rate_ : 0.0;
}

double SdlAudioDevice::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

// A device that stopped by itself still has its id here, while Stop sets the id to 0, so a
// deliberate stop is not reported as a loss.
bool SdlAudioDevice::lost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    // The length is in bytes, 8 per stereo frame: 2048 bytes are 256 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    d->callbacks_.fetch_add(1, std::memory_order_relaxed);
    // SDL does not clear the buffer beforehand, so without a render function it must be filled
    // with silence.
    if (d->render_)
        d->render_(reinterpret_cast<float*>(stream), frames, d->rate_, d->Now());
    else
        std::memset(stream, 0, static_cast<size_t>(len));
}

}  // namespace Engine
