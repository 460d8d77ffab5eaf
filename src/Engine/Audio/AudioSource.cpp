#include "Engine/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/AudioVoice.h"
#include "Engine/Core/Log.h"

namespace Engine {

AudioSource::AudioSource() : voice_(std::make_shared<AudioVoice>()) {
    if (App::Exists()) AudioSystem::Get().mixer().Add(voice_);
}

AudioSource::~AudioSource() {
    Detach();
}

AudioMixer* AudioSource::Mixer() const {
    if (!voice_ || !App::Exists()) return nullptr;
    auto* sys = App::Current().FindSystem<AudioSystem>();
    return sys ? &sys->mixer() : nullptr;
}

void AudioSource::Detach() {
    if (!voice_) return;
    if (auto* m = Mixer()) m->Remove(voice_.get());
    voice_.reset();  // outside the lock: a stream's worker is joined here
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    // Opening a stream reads the file: do it before taking the lock the device thread needs.
    std::unique_ptr<AudioStream> stream = clip_ ? clip_->OpenStream() : nullptr;
    std::unique_ptr<AudioStream> old;
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        old = voice_->SetClip(clip_, std::move(stream));
    }
}

void AudioSource::setVolume(float v) {
    volume_ = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->SetVolume(volume_);
    }
}

void AudioSource::setPitch(float p) {
    if (!(p >= 0.0f)) {
        Log::Warning("Audio", "pitch ", p, " on '", name(), "' taken as 0");
        p = 0.0f;
    }
    pitch_ = std::min(p, kMaxPitch);
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->SetPitch(pitch_);
    }
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->SetLoop(loop);
    }
}

void AudioSource::Play() {
    if (!clip_) return;  // a source without a clip plays silence
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->Play();
    }
}

void AudioSource::Pause() {
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->Pause();
    }
}

void AudioSource::UnPause() {
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->UnPause();
    }
}

void AudioSource::Stop() {
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->Stop();
    }
}

bool AudioSource::isPlaying() const {
    auto* m = Mixer();
    if (!m) return false;
    std::lock_guard lock(m->mutex());
    return voice_->state() == AudioVoice::State::Playing;
}

double AudioSource::time() const {
    auto* m = Mixer();
    if (!m || !clip_) return 0.0;
    std::lock_guard lock(m->mutex());
    return voice_->clipPosition() / clip_->frequency();
}

void AudioSource::setTime(double seconds) {
    if (!clip_) return;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= clip_->length())
        Log::Warning("Audio", "time ", seconds, " s is outside '", clip_->name(), "' (", clip_->length(),
                     " s); clamped");
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->Seek(std::isfinite(seconds) ? seconds * clip_->frequency() : 0.0);
    }
}

int64_t AudioSource::timeSamples() const {
    auto* m = Mixer();
    if (!m) return 0;
    std::lock_guard lock(m->mutex());
    return voice_->clipSample();
}

void AudioSource::setTimeSamples(int64_t samples) {
    if (!clip_) return;
    if (samples < 0 || samples >= clip_->samples())
        Log::Warning("Audio", "sample ", samples, " is outside '", clip_->name(), "'; clamped");
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->Seek(static_cast<double>(samples));
    }
}

void AudioSource::GetOutputData(std::span<float> samples, int channel) const {
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (channel < 0 || channel > 1) {
        Log::Warning("Audio", "no output channel ", channel, " (stereo output)");
        return;
    }
    if (samples.size() > static_cast<size_t>(2 * FrequencyAnalyzer::kMaxBins)) {
        Log::Warning("Audio", "output data request of ", samples.size(), " samples is too large");
        return;
    }
    if (auto* m = Mixer()) {
        std::lock_guard lock(m->mutex());
        voice_->CopyHistory(channel, samples);
    }
}

void AudioSource::GetSpectrumData(std::span<float> samples, int channel, FFTWindow window) const {
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (!FrequencyAnalyzer::ValidBinCount(samples.size())) {
        Log::Warning("Audio", "spectrum size ", samples.size(), " must be a power of two from ",
                     FrequencyAnalyzer::kMinBins, " to ", FrequencyAnalyzer::kMaxBins);
        return;
    }
    std::vector<float> played(samples.size() * 2);
    GetOutputData(played, channel);
    FrequencyAnalyzer::Compute(played, samples, window);
}

PositionReport AudioSource::positionReport() const {
    auto* m = Mixer();
    if (!m) return {};
    std::lock_guard lock(m->mutex());
    return voice_->report();
}

int64_t AudioSource::underruns() const {
    auto* m = Mixer();
    if (!m) return 0;
    std::lock_guard lock(m->mutex());
    return voice_->underruns();
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Detach();
}

}  // namespace Engine
