#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Audio/AudioVoice.h"
#include "Engine/Audio/PeakLimiter.h"

namespace Engine {

class AudioClip;
class AudioStream;

// Sums every voice into the output block, applies the master volume and keeps the result
// inside full scale.
//
// The renderer (device thread, or the main thread for a frame-pulled backend) never waits on the
// game: the game's changes reach it as commands it picks up at the start of a block, through a
// list guarded by a lock that either side holds only to append to it or swap it out. Whatever the
// renderer lets go of (voices, clips, streams, records) goes back the same way and is freed on the
// game's thread by Collect(), where joining a stream's worker may take its time.
class AudioMixer {
public:
    struct Command {
        enum class Kind { AddVoice, RemoveVoice, Transport, SetClip, GrowHistory, Restart };
        Kind kind = Kind::Transport;
        std::shared_ptr<AudioVoice> voice;
        AudioVoice::Op op = AudioVoice::Op::Play;
        double frames = 0.0;
        std::shared_ptr<AudioClip> clip;
        std::unique_ptr<AudioStream> stream;
        std::unique_ptr<AudioVoice::HistoryRing> ring;
    };

    AudioMixer();
    ~AudioMixer();

    // ---- The game's side.
    void Add(std::shared_ptr<AudioVoice> voice);
    void Remove(const std::shared_ptr<AudioVoice>& voice);
    size_t voiceCount() const { return gameVoices_.size(); }
    void Post(Command c);
    // Frees what the renderer has let go of.
    void Collect();

    // Master volume, 0..1, and a pause of all output (positions hold while paused).
    void setVolume(float v);
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    void setPaused(bool p) { paused_.store(p, std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }

    // Restarts every voice's position reports (after the clock they are stamped with changed).
    void RestartReports();
    double limiterGain() const { return limiterGain_.load(std::memory_order_relaxed); }
    // PCM the voices hold, as they last stated it.
    size_t bufferBytes() const;

    // ---- The renderer's side. Renders `frames` stereo frames at `rate`. `now` is the backend
    // clock at the block's start; `wait` lets streams block until decoded (only when no device
    // thread is waiting on us).
    void Render(float* out, int frames, int rate, double now, bool wait);
    // Longest Render so far, in seconds of the steady clock (what the device thread spent).
    double worstRenderSeconds() const { return worstRender_.load(std::memory_order_relaxed); }
    void ResetWorstRender() { worstRender_.store(0.0, std::memory_order_relaxed); }

private:
    void ApplyCommands();

    // Shared: each side holds the lock only to append or swap.
    std::mutex handover_;
    std::vector<Command> pending_;  // game -> renderer
    std::vector<Command> done_;     // renderer -> game, to be freed

    // Renderer only.
    std::vector<Command> working_;
    std::vector<std::shared_ptr<AudioVoice>> voices_;
    PeakLimiter limiter_;

    // Game only.
    std::vector<std::shared_ptr<AudioVoice>> gameVoices_;
    std::vector<Command> freeing_;

    std::atomic<float> volume_{1.0f};
    std::atomic<bool> paused_{false};
    std::atomic<double> limiterGain_{1.0};
    std::atomic<double> worstRender_{0.0};
};

}  // namespace Engine
