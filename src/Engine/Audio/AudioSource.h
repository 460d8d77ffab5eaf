#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "Engine/Audio/FrequencyAnalyzer.h"
#include "Engine/Audio/PositionReport.h"
#include "Engine/Core/Component.h"

namespace Engine {

class AudioClip;
class AudioVoice;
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

    std::shared_ptr<AudioVoice> voice_;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
};

}  // namespace Engine
