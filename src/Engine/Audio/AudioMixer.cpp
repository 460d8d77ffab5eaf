#include "Engine/Audio/AudioMixer.h"

#include <algorithm>

#include "Engine/Audio/AudioVoice.h"

namespace Engine {

void AudioMixer::Add(std::shared_ptr<AudioVoice> voice) {
    std::lock_guard lock(mutex_);
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end())
        voices_.push_back(std::move(voice));
}

void AudioMixer::Remove(const AudioVoice* voice) {
    std::lock_guard lock(mutex_);
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(), [&](const auto& v) { return v.get() == voice; }),
        voices_.end());
}

size_t AudioMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void AudioMixer::Render(float* out, int frames, int rate, double now, bool wait) {
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) v->Render(out, frames, rate, now, paused_, wait);
    if (volume_ != 1.0f)
        for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) out[i] *= volume_;
    limiter_.Process(out, frames, rate);
}

void AudioMixer::setVolume(float v) {
    std::lock_guard lock(mutex_);
    volume_ = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN too
}

float AudioMixer::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void AudioMixer::setPaused(bool p) {
    std::lock_guard lock(mutex_);
    paused_ = p;
}

bool AudioMixer::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void AudioMixer::RestartReports() {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) v->Restart();
}

double AudioMixer::limiterGain() const {
    std::lock_guard lock(mutex_);
    return limiter_.gain();
}

size_t AudioMixer::bufferBytes() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& v : voices_) n += v->bufferBytes();
    return n;
}

}  // namespace Engine
