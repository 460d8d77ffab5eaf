/*
 * Runs a video from a per-frame Update, which advances the clock, copies the newest picture due
 * from the decode thread into the texture and handles the end. Everything is timed by clock_,
 * which follows the sound while audioDriving_ is set and otherwise adds unscaled frame time. Open
 * sets up the texture, the sound and then the thread, and Close drops them again; a null thread_
 * marks the player as empty. Seeking goes through SeekTo and starting the sound through
 * StartAudio, so pictures and sound restart from the same clock value.
 */
#include "Engine/Video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Video/VideoAudioDecoder.h"
#include "Engine/Video/VideoDecodeThread.h"

namespace Engine {

namespace {
// The sound is moved to the pictures' time before it starts when they differ by more than this.
constexpr double kAudioResyncSeconds = 0.01;
}  // namespace

VideoPlayer::VideoPlayer() : waitForFrames_(Application::isHeadless()) {}

VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::Load(const std::string& resourcePath) {
    auto file = Resources::FindFile(resourcePath, {".webm", ".mp4", ".mkv", ""});
    if (!file) {
        // A failed load empties the player just as a failed Open does, so the previous video does
        // not stay on.
        Close();
        Log::Error("Video", "no video at resource path '", resourcePath, "'");
        return false;
    }
    return Open(*file);
}

bool VideoPlayer::Open(const std::string& path) {
    Close();
    std::string error;
    auto file = VideoFile::Open(path, &error);
    if (!file) {
        Log::Error("Video", "cannot play '", path, "': ", error);
        return false;
    }
    url_ = path;
    length_ = file->length();
    texture_ = std::make_shared<Texture>(file->width(), file->height());
    auto& px = texture_->pixels();
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = px[i + 1] = px[i + 2] = 0;  // opaque black until the first picture
    texture_->name = std::filesystem::path(path).stem().string();
    texture_->Apply();

    if (file->hasAudio()) {
        // The sound is read through a second opening of the file, because the decode thread takes
        // sole ownership of `file` below. The lambda therefore keeps its own copy of the path.
        clip_ = AudioClip::FromDecoder(texture_->name, [path]() -> std::unique_ptr<AudioDecoder> {
            std::string e;
            auto d = VideoAudioDecoder::Open(path, &e);
            if (!d) Log::Warning("Video", "sound of '", path, "': ", e);
            return d;
        });
        if (clip_) {
            // audio_ survives Close, so a second video reuses the same source; a component is
            // added only when the reference holds none.
            AudioSource* source = audio_.get();
            if (!source) {
                source = gameObject()->AddComponent<AudioSource>();
                audio_ = source;
            }
            // StartAudio decides when the sound starts and Finish does the looping, so the source
            // must do neither by itself.
            source->setPlayOnAwake(false);
            source->setLoop(false);
            source->setVolume(volume_);
            source->setClip(clip_);
            musicClock_.SetSource(source);
        } else {
            Log::Warning("Video", "'", path, "': the sound track does not play; showing the pictures alone");
        }
    }
    thread_ = std::make_unique<VideoDecodeThread>(std::move(file));
    return true;
}

// Volume, looping, waitForFrames_ and the audio source are kept and apply to the next video.
void VideoPlayer::Close() {
    thread_.reset();
    texture_.reset();
    if (clip_) {
        if (auto* a = audio_.get()) a->setClip(nullptr);
        clip_.reset();
    }
    musicClock_.SetSource(nullptr);
    url_.clear();
    length_ = clock_ = 0.0;
    frameTime_ = -1.0;
    framesShown_ = 0;
    playing_ = prepared_ = finished_ = audioDriving_ = false;
}

int VideoPlayer::width() const {
    return thread_ ? thread_->file().width() : 0;
}

int VideoPlayer::height() const {
    return thread_ ? thread_->file().height() : 0;
}

double VideoPlayer::frameRate() const {
    return thread_ ? thread_->file().frameRate() : 0.0;
}

int64_t VideoPlayer::framesSkipped() const {
    return thread_ ? thread_->framesSkipped() : 0;
}

AudioSource* VideoPlayer::audioSource() const {
    return clip_ ? audio_.get() : nullptr;
}

void VideoPlayer::setVolume(float v) {
    // std::clamp would let a NaN through, so a non-finite value becomes 0 first.
    volume_ = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    if (auto* a = audio_.get()) a->setVolume(volume_);
}

// Aligns the sound with clock_ and makes it the clock. Without sound, or at or past its end,
// audioDriving_ stays false: with 8 s of sound in a 10 s video, a start at 9 s runs on frame time.
void VideoPlayer::StartAudio() {
    AudioSource* a = audioSource();
    audioDriving_ = false;
    if (!a || clock_ >= clip_->length()) return;
    if (std::abs(a->time() - clock_) > kAudioResyncSeconds) a->setTime(clock_);
    // Play() on a playing source would restart it from the top.
    if (!a->isPlaying()) a->Play();
    audioDriving_ = true;
}

void VideoPlayer::Play() {
    if (!thread_) {
        Log::Debug("Video", "Play on an empty player does nothing");
        return;
    }
    if (playing_) return;
    if (finished_) SeekTo(0.0);
    playing_ = true;
    // Keeps AdvanceClock from adding this frame's delta, which covers time before Play was called.
    playFrame_ = Time::frameCount;
    StartAudio();
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    if (auto* a = audioSource()) a->Pause();
    // clock_ keeps its value, so a later Play resumes here and StartAudio realigns the sound.
    audioDriving_ = false;
}

void VideoPlayer::Stop() {
    if (!thread_) return;
    playing_ = false;
    if (auto* a = audioSource()) a->Stop();
    audioDriving_ = false;
    SeekTo(0.0);
}

void VideoPlayer::setTime(double seconds) {
    if (!thread_) return;
    // A seek to exactly length_ is allowed; while playing, the next Update then calls Finish.
    SeekTo(std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, length_));
    if (playing_) StartAudio();
}

// Moves clock, decoder and sound together without starting the sound. Callers must have checked
// thread_.
void VideoPlayer::SeekTo(double seconds) {
    clock_ = seconds;
    finished_ = false;
    thread_->Seek(seconds);
    if (AudioSource* a = audioSource()) {
        if (seconds < clip_->length())
            a->setTime(seconds);
        else
            a->Stop();
    }
}

void VideoPlayer::AdvanceClock() {
    if (Time::frameCount == playFrame_) return;  // the sound has not moved yet either
    AudioSource* a = audioSource();
    // The max keeps time from stepping back: with the source at 5.00 and a latency of 0.05, 4.95
    // is heard, and a clock already at 5.00 waits there.
    if (audioDriving_ && a && a->isPlaying()) {
        // What is heard now left the mixer one output latency ago.
        clock_ = std::max(clock_, musicClock_.time() - musicClock_.outputLatency());
        return;
    }
    audioDriving_ = false;  // the sound ended first (or was stopped elsewhere): time carries on
    clock_ += Time::unscaledDeltaTime;
}

void VideoPlayer::ShowDue() {
    double t = 0.0;
    if (thread_->TakeDue(clock_, waitForFrames_, texture_->pixels(), t)) {
        texture_->Apply();
        frameTime_ = t;
        ++framesShown_;
    }
}

void VideoPlayer::Finish() {
    // The clock may have overshot, say to 10.02 in a 10 s video; pinning it makes time() equal
    // length().
    clock_ = length_;
    ShowDue();
    if (looping_) {
        SeekTo(0.0);
        playFrame_ = Time::frameCount;
        StartAudio();
    } else {
        playing_ = false;
        finished_ = true;
        if (auto* a = audioSource()) a->Stop();
        audioDriving_ = false;
    }
    // Raised last, with the state settled, so a listener may seek, play or close.
    loopPointReached.Invoke(this);
}

void VideoPlayer::Update() {
    if (!thread_) return;
    // The first picture is taken whatever the clock says, even when not playing, and is tried for
    // again on each Update until it arrives.
    if (!prepared_) {
        double t = 0.0;
        if (thread_->TakeNext(waitForFrames_, texture_->pixels(), t)) {
            texture_->Apply();
            frameTime_ = t;
            ++framesShown_;
            prepared_ = true;
            prepareCompleted.Invoke(this);
            if (!thread_) return;  // a listener closed the player
        }
    }
    if (playing_) AdvanceClock();
    // Also runs while paused, so a seek or Stop can still change the picture shown.
    ShowDue();
    if (playing_ && clock_ >= length_) Finish();
}

void VideoPlayer::OnDisable() {
    Pause();
}

void VideoPlayer::OnDestroy() {
    Close();
}

}  // namespace Engine
