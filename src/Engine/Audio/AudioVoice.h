#pragma once
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "Engine/Audio/PositionReport.h"
#include "Engine/Audio/Resampler.h"

namespace Engine {

class AudioClip;
class AudioStream;

// The mixer's side of one audio source: clip, state, exact position, resampling and the record
// of what it last played. Every method is called with the mixer's lock held; the game side
// (AudioSource) and the device thread meet only here.
class AudioVoice {
public:
    enum class State { Stopped, Playing, Paused };

    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Stops and takes the new clip with its stream (opened by the caller outside the lock: that
    // reads the file). Returns the previous stream so the caller can let it go (joining its
    // worker) after releasing the lock.
    std::unique_ptr<AudioStream> SetClip(std::shared_ptr<AudioClip> clip,
                                         std::unique_ptr<AudioStream> stream);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    void SetVolume(float v) { volume_ = v; }
    void SetPitch(float p) { pitch_ = p; }
    void SetLoop(bool loop);

    // Playing: restarts from the beginning. Stopped or paused: plays on from the current position.
    void Play();
    void Pause();
    void UnPause();
    // Back to the start, not playing.
    void Stop();
    // Moves to a clip position in frames (fraction allowed), clamped into the clip.
    void Seek(double frames);

    State state() const { return state_; }
    double clipPosition() const { return static_cast<double>(clipPos_) + frac_; }
    int64_t clipSample() const { return clipPos_; }
    const PositionReport& report() const { return report_; }
    // Makes every music clock reading this voice start over (the backend's clock changed).
    void Restart() { BumpGeneration(); }

    // Adds this voice's share of `frames` stereo output frames at `rate` into `mix`.
    // `hold`: the output is paused; nothing advances. `wait`: block on streams (no device).
    void Render(float* mix, int frames, int rate, double now, bool hold, bool wait);

    // The last out.size() frames of one output channel (0 left, 1 right), oldest first.
    void CopyHistory(int channel, std::span<float> out);

    int64_t underruns() const { return underruns_; }
    // PCM this voice holds: its queue, scratch, record of output and its stream's ring.
    size_t bufferBytes() const;

    // Frames of the clip kept before the interpolation centre (the widest kernel's half).
    static const int kKeep;
    static constexpr size_t kDefaultHistory = 2048;

private:
    void BumpGeneration();
    void ReportHeld();
    void ResetQueue(int64_t clipFrame);
    void Fill(int64_t needEnd, bool wait);
    void Append(const float* src, int64_t frames, int channels);
    void AppendSilence(int64_t frames);
    // Moves the interpolation centre on by whole input frames; false when the clip ended.
    bool Advance(int64_t frames);
    void Finish();
    void WriteHistory(const float* stereo, int frames);
    int64_t queueEnd() const { return queueBase_ + static_cast<int64_t>(queue_.size() / 2); }
    double unwrapped() const;

    std::shared_ptr<AudioClip> clip_;
    std::unique_ptr<AudioStream> stream_;
    State state_ = State::Stopped;
    float volume_ = 1.0f;
    float appliedVolume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;

    // Position: the clip frame at the interpolation centre plus a fraction, and loops completed.
    int64_t clipPos_ = 0;
    double frac_ = 0.0;
    int64_t loops_ = 0;

    // Input queue of stereo frames, indexed by an absolute counter.
    std::vector<float> queue_;
    int64_t queueBase_ = 0;
    int64_t cursor_ = 0;    // absolute index of the frame at clipPos_
    int64_t fillClip_ = 0;  // clip frame of the next frame to append
    bool fillEnded_ = false;
    std::deque<int64_t> wrapMarks_;  // absolute indexes where clip frame 0 follows the end
    int64_t endMark_ = std::numeric_limits<int64_t>::max();  // absolute index where the clip ended

    Resampler resampler_;
    std::vector<float> scratch_;
    std::vector<float> readBuf_;
    std::vector<float> history_;  // stereo ring of what was played
    size_t historyFrames_ = kDefaultHistory;
    size_t historyWrite_ = 0;
    size_t silentRun_ = 0;

    PositionReport report_;
    uint64_t generation_ = 1;
    int64_t underruns_ = 0;
};

}  // namespace Engine
