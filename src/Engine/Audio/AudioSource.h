#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Engine/Audio/AudioVoice.h"
#include "Engine/Audio/FrequencyAnalyzer.h"
#include "Engine/Audio/PositionReport.h"
#include "Engine/Core/Component.h"

namespace Engine {

class AudioClip;
class AudioMixer;

// Plays a clip on its scene object: volume, pitch (playback speed, resampled), looping, play on
// enable, pause, seek, and the spectrum of what it just played.
//
// Play() on a playing source restarts the clip; on a paused or stopped one it plays from the
// current time (Stop() and the end of a clip put the time back to 0; setting the time while
// stopped or paused chooses where Play() starts). Disabling the component stops it.
class AudioSource : public Component {
public:
    static constexpr float kMaxPitch = 16.0f;

    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip() const { return clip_; }
    // A new clip stops the source and starts at time 0.
    void setClip(std::shared_ptr<AudioClip> clip);

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void setPitch(float p);  // clamped to 0..kMaxPitch; 0 holds playback still
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool p) { playOnAwake_ = p; }

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;

    // Playback position in seconds of the clip; setting it seeks (clamped into the clip).
    double time() const;
    void setTime(double seconds);
    int64_t timeSamples() const;
    void setTimeSamples(int64_t samples);

    // Magnitude spectrum of the last samples this source played on an output channel (0 left,
    // 1 right): samples.size() bins (a power of two, 64..8192) over twice as many samples.
    void GetSpectrumData(std::span<float> samples, int channel, FFTWindow window) const;
    // The last samples.size() samples it played on a channel, oldest first.
    void GetOutputData(std::span<float> samples, int channel) const;

    // The exact position as the mixer last stated it; MusicClock interpolates between these.
    PositionReport positionReport() const;
    // Render blocks that found a stream not yet decoded (the position held meanwhile).
    int64_t underruns() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioMixer* Mixer() const;
    void Detach();
    // The voice's state as the game sees it: the renderer's latest statement, or, while it has
    // not applied everything posted, what those commands lead to.
    const AudioVoice::Status& View() const;
    void Issue(AudioVoice::Op op, double frames = 0.0);

    std::shared_ptr<AudioVoice> voice_;
    AudioVoice::Status foreseen_;
    uint64_t issued_ = 0;
    mutable size_t historyAsked_ = 0;  // the longest record asked of the mixer so far
    // One spectrum per channel, size and window per frame, whoever asks.
    struct SpectrumCache {
        int channel;
        size_t bins;
        FFTWindow window;
        int64_t frame;
        std::vector<float> values;
    };
    mutable std::vector<SpectrumCache> spectra_;
    mutable std::vector<float> played_;
    mutable std::unique_ptr<FrequencyAnalyzer> analyzer_;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
};

}  // namespace Engine
