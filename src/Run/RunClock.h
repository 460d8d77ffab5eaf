#pragma once
#include <cstdint>
#include <memory>

namespace Engine {
class AudioSource;
class MusicClock;
}  // namespace Engine

// The run's music-synced clock. While the level's music plays the run advances by the music's
// own clock (position delta / pitch, as the player hears it: minus the output latency and the
// player's audio offset), otherwise by the frame time.
//
// It steps once per frame, at the start of the run controller's Update, which runs before the
// ball's, the tiles' and the camera's updates of the same frame; everything that moves with the
// run reads that frame's Delta().
class RunClock {
public:
    // Follows `music` from now on (the run controller's music source, once it exists).
    void Bind(Engine::AudioSource* music);
    // The frame's step. `playing`: a run is in play (the music only counts while it is).
    void Advance(Engine::AudioSource* music, bool playing);
    // Seconds the run advances this frame.
    float Delta() const { return static_cast<float>(delta_); }
    // The same, unrounded: what sums over a long run (the ball's travel, the camera's) add up.
    double DeltaSeconds() const { return delta_; }
    // Position of `music` as the player hears it, seconds of the clip.
    double HeardMusicTime(Engine::AudioSource* music);
    // The clock has been set to `clipSeconds` (a start, a seek, a loop).
    void Reset(double clipSeconds);
    // The music (re)started after this frame's step: what moves later in the frame holds, as it
    // would have had the start come first (the music is not heard yet).
    void Hold() { delta_ = 0.0; }
    // A new run: nothing advanced yet, no music position taken.
    void Restart();
    // The music (re)starts: the player's audio offset is read again and the clock follows it.
    void MusicStarted(Engine::AudioSource* music, int audioOffsetMs);
    // Seconds advanced since the run's set-up.
    double PlayTime() const { return playTime_; }

private:
    Engine::MusicClock& ClockOf(Engine::AudioSource* music);

    std::shared_ptr<Engine::MusicClock> musicClock_;
    int audioOffsetMs_ = 0;
    double delta_ = 0.0;
    double base_ = 0.0;  // heard music position at the last step
    bool haveBase_ = false;
    bool holding_ = false;  // a base was set and the music has not reached it yet
    double playTime_ = 0.0;
};
