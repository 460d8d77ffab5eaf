/*
 * Turns game calls into commands for the mixer and answers queries without waiting for the
 * renderer. Each transport or clip command is stepped on a local copy of the voice's status,
 * counted in issued_ and posted; View() then returns that prediction until the voice's published
 * applied count catches up. Volume, pitch and loop skip the queue and go straight to the voice.
 * Output and spectrum reads come from the voice's history, with spectra cached per frame. Once the
 * voice is detached or the mixer is gone, transport commands are dropped and playback queries
 * return zeros.
 */
#include "Engine/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/AudioVoice.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace Engine {

// The voice exists even without an app, but then no mixer renders it. The first prediction is
// seeded from the status the voice published while it was constructed.
AudioSource::AudioSource() : voice_(std::make_shared<AudioVoice>()) {
    foreseen_ = voice_->status();
    if (App::Exists()) AudioSystem::Get().mixer().Add(voice_);
}

AudioSource::~AudioSource() {
    Detach();
}

// Looked up on each call rather than kept, so a source that outlives the app gets null. The
// transport and query methods test this before they touch voice_, which is empty after Detach().
AudioMixer* AudioSource::Mixer() const {
    if (!voice_ || !App::Exists()) return nullptr;
    auto* sys = App::Current().FindSystem<AudioSystem>();
    return sys ? &sys->mixer() : nullptr;
}

// Reached from both OnDestroy() and the destructor; the second call finds voice_ empty and
// returns. Removal must come before the reset because Mixer() gives null without a voice.
void AudioSource::Detach() {
    if (!voice_) return;
    if (auto* m = Mixer()) m->Remove(voice_);  // the mixer lets it go on this thread
    voice_.reset();
}

// Needs a voice. With issued_ at 3 and the renderer at 2 the prediction is returned; once the
// third command is applied, the renderer's own status takes over.
const AudioVoice::Status& AudioSource::View() const {
    const AudioVoice::Status& s = voice_->status();
    return s.applied >= issued_ ? s : foreseen_;
}

void AudioSource::Issue(AudioVoice::Op op, double frames) {
    auto* m = Mixer();
    if (!m) return;
    AudioVoice::Status next = View();
    const uint64_t before = next.transport.generation;
    AudioVoice::Step(next.transport, op, frames);
    // An unchanged generation means Step ignored the op, such as Pause on a stopped source, so the
    // report already in hand still holds.
    if (next.transport.generation != before)
        next.report = AudioVoice::HeldReport(next.transport, voice_->pitch(), voice_->loop());
    // Counted even for an ignored op, since the renderer counts each op it applies too; skipping
    // one here would put the two counts out of step.
    next.applied = ++issued_;
    foreseen_ = next;
    AudioMixer::Command c;
    c.kind = AudioMixer::Command::Kind::Transport;
    c.voice = voice_;
    c.op = op;
    c.frames = frames;
    m->Post(std::move(c));
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    auto* m = Mixer();
    if (!m) return;
    // Opening a stream reads the file: it is done here, never on the renderer's thread.
    std::unique_ptr<AudioStream> stream = clip_ ? clip_->OpenStream() : nullptr;
    AudioVoice::Status next = View();
    AudioVoice::StepClip(next.transport, clip_.get());
    next.report = AudioVoice::HeldReport(next.transport, voice_->pitch(), voice_->loop());
    next.applied = ++issued_;
    foreseen_ = next;
    AudioMixer::Command c;
    c.kind = AudioMixer::Command::Kind::SetClip;
    c.voice = voice_;
    c.clip = clip_;
    c.stream = std::move(stream);
    m->Post(std::move(c));
}

void AudioSource::setVolume(float v) {
    // NaN fails the comparison and becomes 0.
    volume_ = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    if (voice_) voice_->SetVolume(volume_);
}

void AudioSource::setPitch(float p) {
    if (!(p >= 0.0f)) {
        Log::Warning("Audio", "pitch ", p, " on '", name(), "' taken as 0");
        p = 0.0f;
    }
    pitch_ = std::min(p, kMaxPitch);
    if (voice_) voice_->SetPitch(pitch_);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (voice_) voice_->SetLoop(loop);
    // Loop changes are not counted as commands, so a prediction still in use has to be updated
    // here.
    foreseen_.report.loop = loop;
}

void AudioSource::Play() {
    if (!clip_) return;  // a source without a clip plays silence
    Issue(AudioVoice::Op::Play);
}

void AudioSource::Pause() {
    Issue(AudioVoice::Op::Pause);
}

void AudioSource::UnPause() {
    Issue(AudioVoice::Op::UnPause);
}

void AudioSource::Stop() {
    Issue(AudioVoice::Op::Stop);
}

bool AudioSource::isPlaying() const {
    if (!Mixer()) return false;
    return View().transport.state == AudioVoice::State::Playing;
}

double AudioSource::time() const {
    if (!Mixer() || !clip_) return 0.0;
    return View().clipPosition() / clip_->frequency();
}

void AudioSource::setTime(double seconds) {
    if (!clip_) return;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= clip_->length())
        Log::Warning("Audio", "time ", seconds, " s is outside '", clip_->name(), "' (", clip_->length(),
                     " s); clamped");
    // Step does the clamping, so the raw product is passed on: 1.5 s at 48000 Hz seeks to frame
    // 72000. NaN and both infinities go to 0.
    Issue(AudioVoice::Op::Seek, std::isfinite(seconds) ? seconds * clip_->frequency() : 0.0);
}

int64_t AudioSource::timeSamples() const {
    if (!Mixer()) return 0;
    return View().transport.clipPos;
}

void AudioSource::setTimeSamples(int64_t samples) {
    if (!clip_) return;
    if (samples < 0 || samples >= clip_->samples())
        Log::Warning("Audio", "sample ", samples, " is outside '", clip_->name(), "'; clamped");
    Issue(AudioVoice::Op::Seek, static_cast<double>(samples));
}

void AudioSource::GetOutputData(std::span<float> samples, int channel) const {
    // Cleared first, so each early return leaves silence.
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (channel < 0 || channel > 1) {
        Log::Warning("Audio", "no output channel ", channel, " (stereo output)");
        return;
    }
    if (samples.size() > static_cast<size_t>(2 * FrequencyAnalyzer::kMaxBins)) {
        Log::Warning("Audio", "output data request of ", samples.size(), " samples is too large");
        return;
    }
    auto* m = Mixer();
    if (!m) return;
    // historyAsked_ keeps repeated calls from posting the same growth again before the renderer
    // has swapped the ring in. This command is not counted in issued_, as it leaves the transport
    // alone.
    if (samples.size() > voice_->historyFrames() && samples.size() > historyAsked_) {
        // A longer record from now on; until the renderer takes it, what was never kept is silence.
        historyAsked_ = samples.size();
        AudioMixer::Command c;
        c.kind = AudioMixer::Command::Kind::GrowHistory;
        c.voice = voice_;
        c.ring = std::make_unique<AudioVoice::HistoryRing>(samples.size());
        m->Post(std::move(c));
    }
    voice_->CopyHistory(channel, samples);
}

void AudioSource::GetSpectrumData(std::span<float> samples, int channel, FFTWindow window) const {
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (!FrequencyAnalyzer::ValidBinCount(samples.size())) {
        Log::Warning("Audio", "spectrum size ", samples.size(), " must be a power of two from ",
                     FrequencyAnalyzer::kMinBins, " to ", FrequencyAnalyzer::kMaxBins);
        return;
    }
    if (channel < 0 || channel > 1) {
        Log::Warning("Audio", "no output channel ", channel, " (stereo output)");
        return;
    }
    // Every reader in a frame shares one transform of what was played.
    const int64_t frame = Time::frameCount;
    for (const SpectrumCache& e : spectra_)
        if (e.frame == frame && e.channel == channel && e.bins == samples.size() && e.window == window) {
            std::copy(e.values.begin(), e.values.end(), samples.begin());
            return;
        }
    // N bins are taken over 2N samples, so 1024 bins read 2048.
    played_.resize(samples.size() * 2);
    GetOutputData(played_, channel);
    if (!analyzer_) analyzer_ = std::make_unique<FrequencyAnalyzer>();
    analyzer_->Analyze(played_, samples, window);
    SpectrumCache* slot = nullptr;
    for (SpectrumCache& e : spectra_)
        if (e.channel == channel && e.bins == samples.size() && e.window == window) slot = &e;
    // An older entry with the same channel, size and window is overwritten in place; a ninth
    // combination pushes out the one added first.
    if (!slot) {
        if (spectra_.size() >= 8) spectra_.erase(spectra_.begin());
        slot = &spectra_.emplace_back(SpectrumCache{channel, samples.size(), window, frame, {}});
    }
    slot->frame = frame;
    slot->values.assign(samples.begin(), samples.end());
}

PositionReport AudioSource::positionReport() const {
    if (!Mixer()) return {};
    return View().report;
}

int64_t AudioSource::underruns() const {
    if (!Mixer()) return 0;
    // Read from the renderer's status, not View(): a prediction only carries the count it was
    // copied with.
    return voice_->status().underruns;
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
