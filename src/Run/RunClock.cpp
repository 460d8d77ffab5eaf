#include "Run/RunClock.h"

#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/Time.h"

Engine::MusicClock& RunClock::ClockOf(Engine::AudioSource* music) {
    if (!musicClock_ || musicClock_->source() != music)
        musicClock_ = std::make_shared<Engine::MusicClock>(music);
    return *musicClock_;
}

void RunClock::Bind(Engine::AudioSource* music) {
    musicClock_ = std::make_shared<Engine::MusicClock>(music);
}

double RunClock::HeardMusicTime(Engine::AudioSource* music) {
    if (!music) return 0.0;
    Engine::MusicClock& clock = ClockOf(music);
    const double pitch = music->pitch();
    return clock.time() - (clock.outputLatency() + audioOffsetMs_ / 1000.0) * pitch;
}

void RunClock::Reset(double clipSeconds) {
    base_ = clipSeconds;
    haveBase_ = true;
}

void RunClock::Restart() {
    playTime_ = 0.0;
    haveBase_ = false;
}

void RunClock::MusicStarted(Engine::AudioSource* music, int audioOffsetMs) {
    audioOffsetMs_ = audioOffsetMs;
    if (musicClock_) musicClock_->SetSource(music);
}

void RunClock::Advance(Engine::AudioSource* music, bool playing) {
    float d = Engine::Time::deltaTime;
    if (music && music->isPlaying() && music->pitch() > 0.0f && playing) {
        const double heard = HeardMusicTime(music);
        if (!haveBase_) {
            // Music someone else started: take it from here.
            base_ = heard;
            haveBase_ = true;
        } else {
            const double step = heard - base_;
            // A jump of more than half a second of clip is a seek nobody announced: follow it
            // without leaping the ball.
            constexpr double kLargestStep = 0.5;
            if (step <= 0.0) {
                d = 0.0f;  // not heard yet (output latency at a start): the run holds
            } else if (step > kLargestStep * music->pitch()) {
                base_ = heard;
            } else {
                d = static_cast<float>(step / music->pitch());
                base_ = heard;
            }
        }
    } else {
        haveBase_ = false;
    }
    delta_ = d;
    playTime_ += d;
}
