#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "Engine/Audio/PositionReport.h"
#include "Engine/Audio/Resampler.h"
#include "Engine/Audio/TripleBuffer.h"

namespace Engine {

class AudioClip;
class AudioStream;

// The mixer's side of one audio source: clip, state, exact position, resampling and the record
// of what it last played.
//
// Two threads meet here and neither ever waits for the other:
//  - The renderer (the device thread, or the main thread for a frame-pulled backend) owns the
//    playback state. It applies the game's transport commands at the start of a block (the mixer
//    hands them over) and states where it stands after each block through a triple buffer.
//  - The game (the main thread) sets volume, pitch and looping through atomics, posts transport
//    commands through the mixer, and reads the latest statement. Until the renderer has applied
//    what it posted, the game reads what those commands will lead to (Foresee), so Play() is
//    followed by isPlaying() at once, as before.
//  - What was played is kept in a ring of atomics the game copies from without a lock.
class AudioVoice {
public:
    enum class State { Stopped, Playing, Paused };
    enum class Op { Play, Pause, UnPause, Stop, Seek };

    // The playback state proper: what transport commands change.
    struct Transport {
        State state = State::Stopped;
        int64_t clipPos = 0;  // clip frame at the interpolation centre
        double frac = 0.0;    // and the fraction beyond it
        int64_t loops = 0;    // loops completed
        uint64_t generation = 1;
        bool hasClip = false;
        int frequency = 0;
        int64_t length = 0;
    };
    // What the renderer states after each block.
    struct Status {
        Transport transport;
        PositionReport report;
        int64_t underruns = 0;
        uint64_t applied = 0;  // transport commands applied so far
        size_t bufferBytes = 0;
        double clipPosition() const { return static_cast<double>(transport.clipPos) + transport.frac; }
    };
    // The record of what was played: interleaved stereo frames.
    struct HistoryRing {
        explicit HistoryRing(size_t frames);
        size_t frames;
        std::unique_ptr<std::atomic<float>[]> data;
    };

    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // ---- The game's side (main thread).
    void SetVolume(float v) { volume_.store(v, std::memory_order_relaxed); }
    void SetPitch(float p) { pitch_.store(p, std::memory_order_relaxed); }
    void SetLoop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }
    float pitch() const { return pitch_.load(std::memory_order_relaxed); }
    bool loop() const { return loop_.load(std::memory_order_relaxed); }
    // The renderer's latest statement.
    const Status& status() const { return status_.Read(); }
    // What `op` does to a state (the renderer applies exactly this); true when playback starts
    // again from transport.clipPos (the input queue is refilled from there).
    static bool Step(Transport& t, Op op, double seekFrames);
    static void StepClip(Transport& t, const AudioClip* clip);
    // The statement that holds while a voice in state `t` does not play.
    static PositionReport HeldReport(const Transport& t, float pitch, bool loop);
    // The last out.size() frames of one output channel (0 left, 1 right), oldest first; frames
    // never kept read as silence.
    void CopyHistory(int channel, std::span<float> out) const;
    size_t historyFrames() const;

    // ---- The renderer's side.
    void Apply(Op op, double seekFrames);
    // Takes the new clip and stream; the old ones are handed back through the arguments so the
    // game's thread lets them go (a stream's worker is joined there).
    void ApplyClip(std::shared_ptr<AudioClip>& clip, std::unique_ptr<AudioStream>& stream);
    // Takes a larger record, keeping what was played; the old one is handed back.
    void ApplyHistory(std::unique_ptr<HistoryRing>& ring);
    // Makes every music clock reading this voice start over (the backend's clock changed).
    void Restart();
    // Adds this voice's share of `frames` stereo output frames at `rate` into `mix`.
    // `hold`: the output is paused; nothing advances. `wait`: block on streams (no device).
    void Render(float* mix, int frames, int rate, double now, bool hold, bool wait);
    // States the current position now (after commands were applied).
    void Publish();

    // Frames of the clip kept before the interpolation centre (the widest kernel's half).
    static const int kKeep;
    static constexpr size_t kDefaultHistory = 2048;

private:
    void Bump();
    void ResetQueue();
    void Fill(int64_t needEnd, bool wait);
    void Append(const float* src, int64_t frames, int channels);
    void AppendSilence(int64_t frames);
    // Moves the interpolation centre on by whole input frames; false when the clip ended.
    bool Advance(int64_t frames);
    void Finish();
    void WriteHistory(const float* stereo, int frames);
    int64_t queueEnd() const { return queueBase_ + static_cast<int64_t>(queue_.size() / 2); }
    double unwrapped() const;
    size_t OwnBytes() const;

    // Game to renderer.
    std::atomic<float> volume_{1.0f};
    std::atomic<float> pitch_{1.0f};
    std::atomic<bool> loop_{false};

    // Renderer only.
    std::shared_ptr<AudioClip> clip_;
    std::unique_ptr<AudioStream> stream_;
    Transport t_;
    float appliedVolume_ = 1.0f;
    float pitchNow_ = 1.0f;
    bool loopNow_ = false;
    uint64_t applied_ = 0;

    // Input queue of stereo frames, indexed by an absolute counter.
    std::vector<float> queue_;
    int64_t queueBase_ = 0;
    int64_t cursor_ = 0;    // absolute index of the frame at clipPos
    int64_t fillClip_ = 0;  // clip frame of the next frame to append
    bool fillEnded_ = false;
    std::deque<int64_t> wrapMarks_;  // absolute indexes where clip frame 0 follows the end
    int64_t endMark_ = std::numeric_limits<int64_t>::max();  // absolute index where the clip ended

    Resampler resampler_;
    std::vector<float> scratch_;
    std::vector<float> readBuf_;
    PositionReport report_;
    int64_t underruns_ = 0;

    // The record of what was played: written by the renderer, copied by the game.
    std::unique_ptr<HistoryRing> ring_;            // renderer's
    std::atomic<HistoryRing*> ringView_{nullptr};  // what the game reads
    std::atomic<uint64_t> written_{0};             // frames written since the start
    size_t silentRun_ = 0;

    TripleBuffer<Status> status_;
};

}  // namespace Engine
