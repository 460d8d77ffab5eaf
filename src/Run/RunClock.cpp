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
    holding_ = true;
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
    double d = Engine::Time::deltaTime;
    if (music && music->isPlaying() && music->pitch() > 0.0f && playing) {
        const double heard = HeardMusicTime(music);
        if (!haveBase_) {
            // Music someone else started: take it from here.
            base_ = heard;
            haveBase_ = true;
            holding_ = false;
        } else {
            const double step = heard - base_;
            // More than half a second of clip in one frame, either way, is a seek nobody
            // announced. The clock follows it and the ball goes on at its pace for that frame, on
            // the frame time: holding it still would add a frame to the offset the seek made, and
            // waiting for the music to come back to the old base could take minutes.
            const double largestStep = 0.5 * music->pitch();
            if (step > largestStep || (step < -largestStep && !holding_)) {
                base_ = heard;
            } else if (step <= 0.0) {
                // Not heard yet: the first frames after a set base (output latency, the player's
                // offset, a loop's music starting after the ball passed its time 0). The run holds.
                d = 0.0;
            } else {
                d = step / music->pitch();
                base_ = heard;
                holding_ = false;
            }
        }
    } else {
        haveBase_ = false;
    }
    delta_ = d;
    playTime_ += d;
}
