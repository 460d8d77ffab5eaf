#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {

class AudioClip;
class AudioSource;
class VideoDecodeThread;

// Plays a video file on its scene object: pictures into a texture (show it with a RawImage),
// the sound track through an AudioSource of the object, so volume, pausing and the null audio
// device apply as to any sound.
//
// Pictures are decoded ahead on a thread of their own; each frame shows the latest picture due.
// While there is sound, the sound's playback position is the clock (pictures follow what is
// heard); without sound, or once the sound has ended, the clock runs on unscaled time, so a
// paused game does not hold a video. A file that does not decode leaves the player empty: length
// 0, no texture, Play does nothing.
//
// Reaching the end raises loopPointReached: a looping player starts over, another one stops
// there with time() at length() and the last picture showing; Play() then starts again from 0.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Opens a video file (WebM, Matroska, MP4, Ogg). False when it does not decode (logged).
    bool Open(const std::string& path);
    // By resource path ("Video/promo"), trying .webm, .mp4 and .mkv.
    bool Load(const std::string& resourcePath);
    // Back to an empty player.
    void Close();

    bool isOpen() const { return thread_ != nullptr; }
    const std::string& url() const { return url_; }
    // The first picture is in the texture (prepareCompleted has been raised).
    bool isPrepared() const { return prepared_; }

    void Play();
    void Pause();
    // Stops and goes back to the start.
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return looping_; }
    void setLooping(bool loop) { looping_ = loop; }

    // Playback position and length in seconds.
    double time() const { return clock_; }
    void setTime(double seconds);
    double length() const { return length_; }

    int width() const;
    int height() const;
    double frameRate() const;
    bool hasAudio() const { return clip_ != nullptr; }
    // The source the sound plays through (null without sound).
    AudioSource* audioSource() const;
    float volume() const { return volume_; }
    void setVolume(float v);

    // The pictures; null while the player is empty.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Time of the picture the texture holds (-1: none yet).
    double frameTime() const { return frameTime_; }
    int64_t framesShown() const { return framesShown_; }
    int64_t framesSkipped() const;

    // Whether a frame waits for the decoder to reach the picture due. On by default in headless
    // runs, whose clock is virtual: what is shown then depends only on the clock.
    bool waitForFrames() const { return waitForFrames_; }
    void setWaitForFrames(bool wait) { waitForFrames_ = wait; }

    UIEvent<VideoPlayer*> prepareCompleted;
    UIEvent<VideoPlayer*> loopPointReached;

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SeekTo(double seconds);
    void AdvanceClock();
    void ShowDue();
    void Finish();
    void StartAudio();

    std::unique_ptr<VideoDecodeThread> thread_;
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<AudioClip> clip_;
    Ref<AudioSource> audio_;
    MusicClock musicClock_;
    std::string url_;
    double length_ = 0.0;
    double clock_ = 0.0;
    double frameTime_ = -1.0;
    int64_t framesShown_ = 0;
    int64_t playFrame_ = -1;
    float volume_ = 1.0f;
    bool playing_ = false;
    bool prepared_ = false;
    bool finished_ = false;
    bool looping_ = false;
    bool audioDriving_ = false;
    bool waitForFrames_ = false;
};

}  // namespace Engine
