#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Tween/Tween.h"

namespace Engine {

// Runs every tween at the tween step of the frame (after Update and the timed routines, before
// LateUpdate), on scaled time or, for tweens with SetUpdate(true), unscaled time.
//
// Main thread only, like everything that touches scene objects. The static calls address the
// running App's manager and do nothing without one. Calls by target
// reach top-level tweens whose target is `target`, and sequences that hold a tween on it.
class TweenManager : public EngineSystem {
public:
    TweenManager() = default;
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void OnPhase(FramePhase phase) override;
    // One step of every tween (the App's frame calls this through OnPhase).
    void Update(float deltaTime, float unscaledDeltaTime);

    // Settings given to tweens when they are created.
    static inline Ease defaultEase = Ease::OutQuad;
    static inline bool defaultAutoKill = true;
    static inline LoopType defaultLoopType = LoopType::Restart;

    // Kills the target's tweens (completing them first when asked); returns how many.
    template <class T>
    static int Kill(const T* target, bool complete = false) {
        return KillTarget(TweenTargetId(target), complete);
    }
    template <class T>
    static int Complete(const T* target) {
        return CompleteTarget(TweenTargetId(target));
    }
    template <class T>
    static int Pause(const T* target) {
        return PauseTarget(TweenTargetId(target));
    }
    template <class T>
    static int Play(const T* target) {
        return PlayTarget(TweenTargetId(target));
    }
    // A target is tweening while it has a tween that is neither killed nor complete (paused counts
    // unless alsoCheckIfPlaying).
    template <class T>
    static bool IsTweening(const T* target, bool alsoCheckIfPlaying = false) {
        return IsTweeningTarget(TweenTargetId(target), alsoCheckIfPlaying);
    }

    static int KillAll(bool complete = false);
    static int CompleteAll();
    // Pauses every playing tween; PlayAll resumes every paused one that is not complete.
    static int PauseAll();
    static int PlayAll();
    static int TotalActiveTweens();
    static int TotalPlayingTweens();

private:
    friend class Tween;
    void Add(const std::shared_ptr<Tween>& t);
    static TweenManager* Find();
    // Calls f on each top-level live tween; returns how many times f returned true.
    template <class F>
    static int ForEach(F&& f);
    static int KillTarget(const void* id, bool complete);
    static int CompleteTarget(const void* id);
    static int PauseTarget(const void* id);
    static int PlayTarget(const void* id);
    static bool IsTweeningTarget(const void* id, bool alsoCheckIfPlaying);
    void Sweep();

    std::vector<std::shared_ptr<Tween>> tweens_;
};

}  // namespace Engine
