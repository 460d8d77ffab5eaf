/*
 * Mixes all voices into one stereo block while the game thread adds, removes and steers them.
 * Changes travel as commands: Post queues them, ApplyCommands runs them at the start of the next
 * Render, and the used commands return through done_ for Collect to destroy. Each side has its own
 * voice list, gameVoices_ and voices_, so neither reads the other's.
 */
#include "Engine/Audio/AudioMixer.h"

#include <algorithm>
#include <chrono>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"

namespace Engine {

AudioMixer::AudioMixer() {
    // Room enough that neither side allocates while holding the hand-over lock.
    pending_.reserve(64);
    // The lists are swapped in pairs, pending_ with working_ and done_ with freeing_, and a swap
    // trades their storage too, so all four need the room.
    done_.reserve(64);
    working_.reserve(64);
    freeing_.reserve(64);
    voices_.reserve(64);
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::Add(std::shared_ptr<AudioVoice> voice) {
    if (!voice || std::find(gameVoices_.begin(), gameVoices_.end(), voice) != gameVoices_.end()) return;
    gameVoices_.push_back(voice);
    Command c;
    c.kind = Command::Kind::AddVoice;
    c.voice = std::move(voice);
    Post(std::move(c));
}

void AudioMixer::Remove(const std::shared_ptr<AudioVoice>& voice) {
    auto it = std::find(gameVoices_.begin(), gameVoices_.end(), voice);
    if (it == gameVoices_.end()) return;
    gameVoices_.erase(it);
    Command c;
    c.kind = Command::Kind::RemoveVoice;
    c.voice = voice;
    Post(std::move(c));
}

void AudioMixer::Post(Command c) {
    {
        std::lock_guard lock(handover_);
        pending_.push_back(std::move(c));
    }
    // Each post also frees what came back, so used commands do not wait for a separate Collect.
    Collect();
}

void AudioMixer::Collect() {
    {
        std::lock_guard lock(handover_);
        if (done_.empty()) return;
        freeing_.swap(done_);
    }
    freeing_.clear();  // outside the lock: streams join their workers here
}

void AudioMixer::setVolume(float v) {
    // A NaN fails the comparison and becomes 0, while 1.5 is cut to 1.
    volume_.store(v >= 0.0f ? std::min(v, 1.0f) : 0.0f, std::memory_order_relaxed);  // NaN too
}

void AudioMixer::RestartReports() {
    Command c;
    c.kind = Command::Kind::Restart;
    Post(std::move(c));
}

size_t AudioMixer::bufferBytes() const {
    size_t n = 0;
    // Walks the game's own list, since voices_ may be changing on the renderer's thread.
    for (auto& v : gameVoices_) n += v->status().bufferBytes;
    return n;
}

void AudioMixer::ApplyCommands() {
    {
        std::lock_guard lock(handover_);
        if (pending_.empty()) return;
        working_.swap(pending_);
    }
    for (Command& c : working_) {
        switch (c.kind) {
            case Command::Kind::AddVoice:
                if (std::find(voices_.begin(), voices_.end(), c.voice) == voices_.end())
                    voices_.push_back(c.voice);
                break;
            case Command::Kind::RemoveVoice: {
                auto it = std::find(voices_.begin(), voices_.end(), c.voice);
                if (it != voices_.end()) voices_.erase(it);  // the command keeps it for the game to free
                break;
            }
            case Command::Kind::Transport:
                // The voice is used unchecked here and in the next two cases, so whoever posts
                // these kinds must set it.
                c.voice->Apply(c.op, c.frames);
                break;
            case Command::Kind::SetClip:
                c.voice->ApplyClip(c.clip, c.stream);
                break;
            case Command::Kind::GrowHistory:
                c.voice->ApplyHistory(c.ring);
                break;
            case Command::Kind::Restart:
                for (auto& v : voices_) v->Restart();
                break;
        }
    }
    {
        std::lock_guard lock(handover_);
        // Returning the whole command keeps its references alive, so the renderer does not run a
        // costly destructor. The moved-from entries cleared below hold nothing.
        for (Command& c : working_) done_.push_back(std::move(c));
    }
    working_.clear();
}

void AudioMixer::Render(float* out, int frames, int rate, double now, bool wait) {
    const auto t0 = std::chrono::steady_clock::now();
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    ApplyCommands();
    // Read once per block, so every voice sees the same pause state even if the game changes it
    // midway.
    const bool paused = paused_.load(std::memory_order_relaxed);
    for (auto& v : voices_) v->Render(out, frames, rate, now, paused, wait);
    const float volume = volume_.load(std::memory_order_relaxed);
    if (volume != 1.0f)
        for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) out[i] *= volume;
    // Runs after the master volume, so it judges the level that is really sent out.
    limiter_.Process(out, frames, rate);
    limiterGain_.store(limiter_.gain(), std::memory_order_relaxed);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (spent > worstRender_.load(std::memory_order_relaxed))
        worstRender_.store(spent, std::memory_order_relaxed);
}

}  // namespace Engine
