#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "Engine/Core/Object.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Tween/Easing.h"

namespace Engine {

class Transform;
class IColorOwner;
class Tweener;
class Sequence;
class TweenManager;

enum class LoopType {
    Restart,      // every loop runs start -> end
    Yoyo,         // odd loops run back, end -> start
    Incremental,  // every loop continues from where the last one ended
};

// How rotation tweens given in Euler angles travel.
enum class RotateMode {
    Fast,           // shortest way on each axis (never more than 180 degrees)
    FastBeyond360,  // the given angles as they are: 720 turns twice
};

enum class PathType { Linear, CatmullRom };

// Identity of a tween target, the same through any base class pointer.
template <class T>
const void* TweenTargetId(const T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return p ? dynamic_cast<const void*>(p) : nullptr;
    else
        return p;
}

// Liveness token of a target that is an engine object; null for other targets.
template <class T>
std::shared_ptr<LifeToken> TweenTargetLife(const T* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return p ? p->lifeToken() : nullptr;
    } else if constexpr (std::is_polymorphic_v<T>) {
        const auto* o = dynamic_cast<const Object*>(p);
        return o ? o->lifeToken() : nullptr;
    } else {
        return nullptr;
    }
}

// A timed animation: a Tweener (one value from a start to an end) or a Sequence of tweens.
//
// Create tweens with the shortcuts below (`Tween::DOScale(t, {1, 1, 1}, 0.25f)->SetEase(Ease::OutBack)`);
// they play from the next tween step of the frame (see App.h), after their delay. The shared_ptr a
// shortcut returns is the handle: it stays valid after the tween is killed (every control is then a
// no-op), and a tween runs whether or not anyone keeps its handle.
//
// A tween whose target (a transform, a colour owner, or an object given to SetTarget/SetLink) is
// destroyed is killed before it touches the target again.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;

    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;
    virtual ~Tween();

    // ---- Shortcuts (the target becomes the tween's target) ----
    static std::shared_ptr<Tweener> DOMove(Transform* target, Vector3 endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveX(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveY(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveZ(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMove(Transform* target, Vector3 endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMoveX(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMoveY(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMoveZ(Transform* target, float endValue, float duration);
    // Euler angles in degrees.
    static std::shared_ptr<Tweener> DORotate(Transform* target, Vector3 endValue, float duration,
                                             RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<Tweener> DOLocalRotate(Transform* target, Vector3 endValue, float duration,
                                                  RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<Tweener> DORotateQuaternion(Transform* target, Quaternion endValue,
                                                       float duration);
    static std::shared_ptr<Tweener> DOLocalRotateQuaternion(Transform* target, Quaternion endValue,
                                                            float duration);
    // Local scale.
    static std::shared_ptr<Tweener> DOScale(Transform* target, Vector3 endValue, float duration);
    static std::shared_ptr<Tweener> DOScale(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOScaleX(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOScaleY(Transform* target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOScaleZ(Transform* target, float endValue, float duration);
    // Through the current position and then each waypoint, at constant speed along the curve;
    // `resolution` is the number of samples per segment of a curved path.
    static std::shared_ptr<Tweener> DOPath(Transform* target, std::vector<Vector3> waypoints, float duration,
                                           PathType type = PathType::Linear, int resolution = 10);
    static std::shared_ptr<Tweener> DOLocalPath(Transform* target, std::vector<Vector3> waypoints,
                                                float duration, PathType type = PathType::Linear,
                                                int resolution = 10);
    // Colour owners: the whole colour, or its alpha alone.
    static std::shared_ptr<Tweener> DOColor(IColorOwner* target, Color endValue, float duration);
    static std::shared_ptr<Tweener> DOFade(IColorOwner* target, float endAlpha, float duration);

    // Any value through a getter and a setter (float, int, Vector2, Vector3, Color, Quaternion).
    // The getter is read once, when the tween starts. Give the owner with SetTarget/SetLink so the
    // tween dies with it: `Tween::To<Vector2>(get, set, end, d)->SetTarget(rectTransform)`.
    template <class V>
    static std::shared_ptr<Tweener> To(std::type_identity_t<std::function<V()>> getter,
                                       std::type_identity_t<std::function<void(V)>> setter, V endValue,
                                       float duration);
    // The alpha of a colour reached through a getter and a setter (a material's colour property).
    static std::shared_ptr<Tweener> ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter,
                                            float endAlpha, float duration);

    static std::shared_ptr<Sequence> NewSequence();
    // Calls back after `delay` seconds (real time unless ignoreTimeScale is false).
    static std::shared_ptr<Sequence> DelayedCall(float delay, Callback callback, bool ignoreTimeScale = true);

    // ---- Control (ignored on a tween inside a sequence: control the sequence) ----
    void Play();
    void Pause();
    void TogglePause();
    // Stops the tween for good. With complete, first jumps to the end (firing OnComplete).
    void Kill(bool complete = false);
    // Jumps to the end. Infinite loops have no end: ignored. withCallbacks also fires the
    // callbacks a sequence passes on the way.
    void Complete(bool withCallbacks = false);
    // Back to the start values and plays again (the delay again too when includeDelay).
    void Restart(bool includeDelay = true);
    // Back to the start values, paused.
    void Rewind(bool includeDelay = true);
    // Jumps to a time (loops included, delay excluded); pauses unless andPlay.
    void Goto(float time, bool andPlay = false);

    // ---- State ----
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && playing_ && !complete_; }
    bool IsComplete() const { return complete_; }
    bool IsInitialized() const { return started_; }
    bool IsInSequence() const { return sequenced_; }
    // One loop, or all loops (infinite: +inf). The delay is not included.
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    float Delay() const { return delay_; }
    int Loops() const { return loops_; }
    int CompletedLoops() const { return completedLoops_; }
    const void* Target() const { return targetId_; }

    // Hands a new tween to the running App's manager (the shortcuts do this; tween kinds made
    // elsewhere call it once after building theirs).
    static void Register(const std::shared_ptr<Tween>& t);

protected:
    // Update: a normal step, every callback fires. Jump: a direct move (Goto, Complete): only the
    // tween's own step and completion callbacks. Silent: nothing fires (rewinds).
    enum class Mode { Update, Jump, Silent };

    Tween();

    // Capture start values; runs once, when the tween first moves.
    virtual void Startup() {}
    // Show the state: loop `cycle`, `pos` seconds into it (prev*: the state shown before).
    virtual void ApplyState(int prevCycle, float prevPos, int cycle, float pos, Mode mode) = 0;
    // Back to the very start, without callbacks.
    virtual void ApplyRewind() = 0;
    virtual bool AnyTargetDead() const;
    virtual bool HasTarget(const void* id) const { return id && targetId_ == id; }
    virtual void OnKilled() {}

    // Shared setter bodies for the chainable wrappers of TweenOps.
    bool CanConfigure(const char* what) const;
    void SetEaseInternal(Ease e, float overshoot, float period);
    void SetCustomEaseInternal(std::function<float(float)> curve);
    void SetDelayInternal(float seconds);
    void SetLoopsInternal(int loops, LoopType type);
    void SetTargetInternal(const void* id, std::shared_ptr<LifeToken> life);
    void SetLinkInternal(std::shared_ptr<LifeToken> life);
    void PlayInternal();
    void PauseInternal();

    // Moves to `total` seconds (all loops, no delay) and fires what that move crosses.
    void GotoTotal(double total, Mode mode);
    void Advance(float deltaTime);
    void RewindInternal(bool replayStart);
    void CompleteInternal(Mode mode);
    void KillInternal(bool notify);
    // Runs a callback, catching what it throws. False when the tween was killed meanwhile.
    bool Invoke(Callback& cb);
    float EaseValue(float normalised) const;
    double ElapsedTotal() const;
    void CurrentCycle(int& cycle, float& pos) const;
    double FullDuration() const;
    Tween* Root();
    // Kills the outermost sequence holding this tween (or the tween itself).
    void KillRoot() { Root()->KillInternal(true); }

    friend class Sequence;
    friend class TweenManager;

    float duration_ = 0.0f;
    float delay_ = 0.0f;
    float elapsedDelay_ = 0.0f;
    float timeScale_ = 1.0f;
    int loops_ = 1;  // -1: infinite
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::OutQuad;
    float overshoot_ = Easing::DefaultOvershoot;
    float period_ = Easing::DefaultPeriod;
    std::function<float(float)> customEase_;
    bool autoKill_ = true;
    bool ignoreTimeScale_ = false;

    bool playing_ = true;
    bool complete_ = false;
    bool killed_ = false;
    bool started_ = false;
    bool playedOnce_ = false;
    bool delayComplete_ = false;
    bool sequenced_ = false;
    bool registered_ = false;
    int completedLoops_ = 0;
    float position_ = 0.0f;  // seconds into the current loop
    int invokeDepth_ = 0;
    Sequence* parent_ = nullptr;

    const void* targetId_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    std::vector<std::shared_ptr<LifeToken>> links_;

    Callback onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;

private:
    void ReleaseCallbacks();
};

// The chainable settings, returning the tween's own handle type.
template <class Self>
class TweenOps : public Tween {
public:
    // The curve with the default overshoot/amplitude (1.70158) and period.
    std::shared_ptr<Self> SetEase(Ease e) {
        return SetEase(e, Easing::DefaultOvershoot, Easing::DefaultPeriod);
    }
    std::shared_ptr<Self> SetEase(Ease e, float overshootOrAmplitude) {
        return SetEase(e, overshootOrAmplitude, Easing::DefaultPeriod);
    }
    std::shared_ptr<Self> SetEase(Ease e, float overshootOrAmplitude, float period) {
        SetEaseInternal(e, overshootOrAmplitude, period);
        return self();
    }
    // A curve of our own: normalised time in, eased fraction out.
    std::shared_ptr<Self> SetEase(std::function<float(float)> curve) {
        SetCustomEaseInternal(std::move(curve));
        return self();
    }
    std::shared_ptr<Self> SetDelay(float seconds) {
        SetDelayInternal(seconds);
        return self();
    }
    // loops: how many times to play (-1: for ever).
    std::shared_ptr<Self> SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsInternal(loops, type);
        return self();
    }
    // Off: the tween stays after completing, to be restarted or rewound; kill it when done.
    std::shared_ptr<Self> SetAutoKill(bool autoKill = true) {
        if (CanConfigure("SetAutoKill")) autoKill_ = autoKill;
        return self();
    }
    // ignoreTimeScale: run on unscaled time (menus during a slowed or paused game).
    std::shared_ptr<Self> SetUpdate(bool ignoreTimeScale) {
        if (CanConfigure("SetUpdate")) ignoreTimeScale_ = ignoreTimeScale;
        return self();
    }
    // This tween's own speed factor, on top of the time scale.
    std::shared_ptr<Self> SetTimeScale(float scale) {
        if (CanConfigure("SetTimeScale")) timeScale_ = scale < 0.0f ? 0.0f : scale;
        return self();
    }
    // The target used by the kill/pause/complete-by-target calls; an engine object also ties the
    // tween's life to its own.
    template <class T>
    std::shared_ptr<Self> SetTarget(const T* target) {
        SetTargetInternal(TweenTargetId(target), TweenTargetLife(target));
        return self();
    }
    // Kills the tween when `owner` is destroyed, without making it the target.
    std::shared_ptr<Self> SetLink(const Object* owner) {
        SetLinkInternal(owner ? owner->lifeToken() : nullptr);
        return self();
    }
    // The first time the tween plays after its delay (again after Restart or Rewind).
    std::shared_ptr<Self> OnStart(Callback cb) { return Store(onStart_, std::move(cb)); }
    // Every step, after the value changed.
    std::shared_ptr<Self> OnUpdate(Callback cb) { return Store(onUpdate_, std::move(cb)); }
    // At the end of every loop.
    std::shared_ptr<Self> OnStepComplete(Callback cb) { return Store(onStepComplete_, std::move(cb)); }
    // When the last loop ends (never for infinite loops).
    std::shared_ptr<Self> OnComplete(Callback cb) { return Store(onComplete_, std::move(cb)); }
    // When the tween is killed: by Kill, by completing with auto-kill, or with its target.
    std::shared_ptr<Self> OnKill(Callback cb) { return Store(onKill_, std::move(cb)); }
    std::shared_ptr<Self> Pause() {
        PauseInternal();
        return self();
    }
    std::shared_ptr<Self> Play() {
        PlayInternal();
        return self();
    }

protected:
    std::shared_ptr<Self> self() { return std::static_pointer_cast<Self>(shared_from_this()); }

private:
    std::shared_ptr<Self> Store(Callback& slot, Callback cb) {
        if (!killed_) slot = std::move(cb);
        return self();
    }
};

}  // namespace Engine

// The tween kinds the shortcuts return.
#include "Engine/Tween/Sequence.h"
#include "Engine/Tween/Tweener.h"
