/*
 * Runs the life of a tween: settings, playback control, callbacks and the conversion of elapsed
 * time into loops and a position. Advance handles each step's delay and time scale, then hands a
 * total time to GotoTotal, which the jumps and completions also use. GotoTotal updates the loop
 * state, lets the subclass show it through ApplyState, and then fires callbacks. Any callback may
 * kill the tween, so the code checks killed_ after each one. The DO shortcuts at the end wrap a
 * getter and a setter in a tween and register it with the manager.
 */
#include "Engine/Tween/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Transform.h"
#include "Engine/Tween/IColorOwner.h"
#include "Engine/Tween/TweenManager.h"

namespace Engine {
namespace {

constexpr const char* kCategory = "Tween";
// A long frame over a very short loop crosses many loop ends; the callbacks of one step are capped.
constexpr int kMaxStepCallbacks = 64;

}  // namespace

Tween::Tween() {
    ease_ = TweenManager::defaultEase;
    autoKill_ = TweenManager::defaultAutoKill;
    loopType_ = TweenManager::defaultLoopType;
}

Tween::~Tween() = default;

// ---- Settings ----

bool Tween::CanConfigure(const char* what) const {
    // A killed tween refuses silently, while one inside a sequence warns, because its sequence
    // alone drives it.
    if (killed_) return false;
    if (sequenced_) {
        Log::Warning(kCategory, what, " on a tween inside a sequence is ignored");
        return false;
    }
    return true;
}

void Tween::SetEaseInternal(Ease e, float overshoot, float period) {
    if (killed_) return;
    ease_ = e;
    overshoot_ = overshoot;
    period_ = period;
    // EaseValue prefers a custom curve, so a leftover one would hide the ease just set.
    customEase_ = nullptr;
}

void Tween::SetCustomEaseInternal(std::function<float(float)> curve) {
    if (killed_) return;
    customEase_ = std::move(curve);
}

void Tween::SetDelayInternal(float seconds) {
    if (!CanConfigure("SetDelay")) return;
    if (delayComplete_) {
        Log::Warning(kCategory, "SetDelay after the delay ran out is ignored");
        return;
    }
    // Negative and NaN delays both become 0.
    delay_ = seconds > 0.0f ? seconds : 0.0f;
}

void Tween::SetLoopsInternal(int loops, LoopType type) {
    if (!CanConfigure("SetLoops")) return;
    // Any negative count becomes -1, the mark for infinite loops, and 0 becomes 1, so a tween
    // plays at least once.
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
}

void Tween::SetTargetInternal(const void* id, std::shared_ptr<LifeToken> life) {
    if (killed_) return;
    targetId_ = id;
    life_ = std::move(life);
}

void Tween::SetLinkInternal(std::shared_ptr<LifeToken> life) {
    // Null tokens are dropped here because AnyTargetDead reads each link without a test.
    if (killed_ || !life) return;
    links_.push_back(std::move(life));
}

bool Tween::AnyTargetDead() const {
    if (life_ && !life_->alive) return true;
    for (const auto& l : links_)
        if (!l->alive) return true;
    return false;
}

// ---- Control ----

void Tween::PlayInternal() {
    // A completed tween needs Restart or a rewind before it can play again.
    if (!CanConfigure("Play") || complete_) return;
    playing_ = true;
}

void Tween::PauseInternal() {
    if (!CanConfigure("Pause")) return;
    playing_ = false;
}

void Tween::Play() {
    PlayInternal();
}
void Tween::Pause() {
    PauseInternal();
}

void Tween::TogglePause() {
    if (playing_)
        PauseInternal();
    else
        PlayInternal();
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    if (sequenced_) {
        Log::Warning(kCategory, "a tween inside a sequence dies with its sequence; Kill is ignored");
        return;
    }
    // Jump mode fires OnStepComplete and OnComplete but neither OnStart nor OnUpdate. With
    // auto-kill on, the tween may be dead after this, and KillInternal then returns at once.
    if (complete) CompleteInternal(Mode::Jump);
    KillInternal(true);
}

void Tween::Complete(bool withCallbacks) {
    if (!CanConfigure("Complete")) return;
    CompleteInternal(withCallbacks ? Mode::Update : Mode::Jump);
}

void Tween::CompleteInternal(Mode mode) {
    // Infinite loops have no end to jump to.
    if (killed_ || complete_ || loops_ < 0) return;
    elapsedDelay_ = delay_;
    delayComplete_ = true;
    GotoTotal(FullDuration(), mode);
}

void Tween::Restart(bool includeDelay) {
    if (!CanConfigure("Restart")) return;
    // Passing true lets OnStart fire again on the next played step.
    RewindInternal(true);
    elapsedDelay_ = 0.0f;
    delayComplete_ = !includeDelay;
    playing_ = true;
}

void Tween::Rewind(bool includeDelay) {
    if (!CanConfigure("Rewind")) return;
    RewindInternal(true);
    if (includeDelay) {
        elapsedDelay_ = 0.0f;
        delayComplete_ = false;
    }
    playing_ = false;
}

// The time counts all loops and leaves out the delay: with a duration of 2 and enough loops, 5
// lands 1 second into the third loop.
void Tween::Goto(float time, bool andPlay) {
    if (!CanConfigure("Goto")) return;
    elapsedDelay_ = delay_;
    delayComplete_ = true;
    GotoTotal(time, Mode::Jump);
    // Reaching the end may have killed the tween through auto-kill, and a completed one stays
    // stopped.
    if (!killed_) playing_ = andPlay && !complete_;
}

// A tween that never started has shown nothing, so there is nothing to put back. replayStart is
// false when a sequence restarts its children between loops, so their OnStart does not repeat.
void Tween::RewindInternal(bool replayStart) {
    if (killed_) return;
    if (started_) {
        complete_ = false;
        completedLoops_ = 0;
        position_ = 0.0f;
        ApplyRewind();
    }
    if (replayStart) playedOnce_ = false;
}

void Tween::KillInternal(bool notify) {
    if (killed_) return;
    // Set before anything else, so that a nested call made during the teardown returns at once.
    killed_ = true;
    playing_ = false;
    // Moved out first because ReleaseCallbacks would drop it. It runs last, when the tween is
    // already dead and its other callbacks are normally gone.
    Callback onKill = notify ? std::move(onKill_) : Callback{};
    OnKilled();
    // A callback of this tween may be the one killing it: its function object is still running.
    if (invokeDepth_ == 0) ReleaseCallbacks();
    if (onKill) {
        // The callback may release the last outside handle, so this one keeps the tween alive
        // until it returns. It needs the tween to be owned by a shared_ptr.
        auto keep = shared_from_this();
        try {
            onKill();
        } catch (const std::exception& e) {
            Log::Error(kCategory, "OnKill callback failed: ", e.what());
        } catch (...) {
            Log::Error(kCategory, "OnKill callback failed");
        }
    }
}

void Tween::ReleaseCallbacks() {
    // Callbacks often hold the tween's own handle; dropping them breaks that cycle.
    onStart_ = nullptr;
    onUpdate_ = nullptr;
    onStepComplete_ = nullptr;
    onComplete_ = nullptr;
    onKill_ = nullptr;
}

// Returns false once the tween is killed, which tells the caller to stop touching it. Exceptions
// are logged and swallowed, so a failing callback does not stop playback. The depth counter covers
// callbacks that trigger others: a kill in the middle leaves the function objects in place, and
// the outermost call releases them.
bool Tween::Invoke(Callback& cb) {
    if (!cb) return !killed_;
    auto keep = shared_from_this();
    ++invokeDepth_;
    try {
        cb();
    } catch (const std::exception& e) {
        Log::Error(kCategory, "tween callback failed: ", e.what());
    } catch (...) {
        Log::Error(kCategory, "tween callback failed");
    }
    --invokeDepth_;
    if (killed_ && invokeDepth_ == 0) ReleaseCallbacks();
    return !killed_;
}

// ---- Time ----

float Tween::EaseValue(float t) const {
    // A custom curve gets the same 0..1 clamp that Easing::Evaluate applies to the built-in ones.
    if (customEase_) return customEase_(t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    return Easing::Evaluate(ease_, t, overshoot_, period_);
}

double Tween::FullDuration() const {
    return loops_ < 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(duration_) * loops_;
}

// The inverse of the split in GotoTotal: 3 finished loops of 2 seconds plus 0.5 give 6.5.
double Tween::ElapsedTotal() const {
    if (complete_) return FullDuration();
    return static_cast<double>(completedLoops_) * duration_ + position_;
}

// A completed tween has completedLoops_ equal to loops_ and position 0, which read plainly would
// be the start of a loop that does not exist. It is reported as the end of the last loop instead:
// for 3 loops, cycle 2 at the full duration.
void Tween::CurrentCycle(int& cycle, float& pos) const {
    if (complete_ && loops_ > 0) {
        cycle = loops_ - 1;
        pos = duration_;
    } else {
        cycle = completedLoops_;
        pos = position_;
    }
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return duration_;
    return loops_ < 0 ? std::numeric_limits<float>::infinity() : duration_ * static_cast<float>(loops_);
}

float Tween::Elapsed(bool includeLoops) const {
    if (includeLoops) return static_cast<float>(ElapsedTotal());
    return complete_ ? duration_ : position_;
}

float Tween::ElapsedPercentage(bool includeLoops) const {
    if (complete_) return 1.0f;
    // Infinite loops have no total, so they fall through to the progress of the current loop.
    if (includeLoops && loops_ > 0) {
        double full = FullDuration();
        return full > 0 ? static_cast<float>(ElapsedTotal() / full) : 0.0f;
    }
    return duration_ > 0.0f ? position_ / duration_ : 0.0f;
}

Tween* Tween::Root() {
    Tween* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Tween::Advance(float deltaTime) {
    if (killed_) return;
    // Tested before the playing check, so a paused tween also dies with its target.
    if (AnyTargetDead()) {
        KillInternal(true);
        return;
    }
    if (!playing_ || complete_) return;
    float dt = deltaTime * timeScale_;
    if (!delayComplete_) {
        elapsedDelay_ += dt;
        if (elapsedDelay_ < delay_) return;
        // Time left over from the delay goes to the tween: with a delay of 1, 0.9 elapsed and a
        // step of 0.3, it starts 0.2 in. The delay runs on scaled time too.
        dt = elapsedDelay_ - delay_;
        elapsedDelay_ = delay_;
        delayComplete_ = true;
    }
    GotoTotal(ElapsedTotal() + dt, Mode::Update);
}

// The one place where the position moves. The order matters: start up, note the old loop and
// position, compute the new ones, show them, then report through callbacks. Update mode fires all
// callbacks, Jump leaves out OnStart and OnUpdate, and Silent fires none of these.
void Tween::GotoTotal(double total, Mode mode) {
    if (killed_) return;
    // Advance has already made this test for Update steps, including a sequence's children.
    if (mode != Mode::Update && AnyTargetDead()) {
        KillInternal(true);
        return;
    }
    // Startup waits for the first move rather than running at creation, and it may itself end in a
    // kill.
    if (!started_) {
        Startup();
        started_ = true;
        if (killed_) return;
    }
    // A jump leaves playedOnce_ alone, so a tween moved by Goto still fires OnStart on its first
    // played step.
    if (mode == Mode::Update && !playedOnce_) {
        playedOnce_ = true;
        if (!Invoke(onStart_)) return;
    }

    // Has to be read before the loop state changes below, since ApplyState receives both the old
    // and the new place.
    int prevCycle;
    float prevPos;
    CurrentCycle(prevCycle, prevPos);
    const int prevLoops = completedLoops_;
    const bool wasComplete = complete_;

    const double full = FullDuration();
    // Catches NaN as well as negative times.
    if (!(total > 0.0)) total = 0.0;
    // A finite tween of zero length has a full duration of 0, so it completes on its first step.
    if (loops_ >= 0 && total >= full) {
        completedLoops_ = loops_;
        position_ = 0.0f;
        complete_ = true;
    } else if (duration_ <= 0.0f) {
        // Zero-length infinite loops: one loop per step.
        if (mode == Mode::Update && completedLoops_ < INT_MAX) ++completedLoops_;
        position_ = 0.0f;
        complete_ = false;
    } else {
        // A total of 5 with a duration of 2 gives 2 finished loops and position 1.
        double loopsDone = std::floor(total / duration_);
        double pos = total - loopsDone * duration_;
        // Rounding in the division can leave a position as long as the loop itself; that belongs
        // to the start of the next loop.
        if (pos >= duration_) {
            loopsDone += 1.0;
            pos = 0.0;
        }
        // Bounded before the cast, because converting a double too large for int is undefined.
        completedLoops_ = static_cast<int>(std::min(loopsDone, static_cast<double>(INT_MAX - 1)));
        position_ = static_cast<float>(pos < 0.0 ? 0.0 : pos);
        complete_ = false;
    }

    int cycle;
    float pos;
    CurrentCycle(cycle, pos);
    ApplyState(prevCycle, prevPos, cycle, pos, mode);
    if (killed_) return;

    if (mode == Mode::Update && !Invoke(onUpdate_)) return;
    // Backward moves fire nothing. Completing 3 loops from the first fires this three times, the
    // last just before OnComplete.
    if (mode != Mode::Silent && completedLoops_ > prevLoops) {
        int crossed = std::min(completedLoops_ - prevLoops, kMaxStepCallbacks);
        for (int i = 0; i < crossed; ++i)
            if (!Invoke(onStepComplete_)) return;
    }
    if (complete_ && !wasComplete) {
        // Cleared before OnComplete, so that a Restart made inside the callback keeps the tween
        // playing.
        playing_ = false;
        if (mode != Mode::Silent && !Invoke(onComplete_)) return;
        // OnComplete may have restarted it.
        if (complete_ && autoKill_ && !sequenced_) KillInternal(true);
    }
}

void Tween::Register(const std::shared_ptr<Tween>& t) {
    if (!t || t->registered_) return;
    // Set even when no App exists, so a second call neither warns again nor adds the tween twice.
    t->registered_ = true;
    if (!App::Exists()) {
        Log::Warning(kCategory, "no App is running: the tween cannot play");
        t->KillInternal(false);
        return;
    }
    App::Current().GetSystem<TweenManager>().Add(t);
}

// ---- Shortcuts ----

namespace {

template <class V, class Target>
std::shared_ptr<Tweener> Make(Target* target, std::function<V()> getter, std::function<void(V)> setter, V end,
                              float duration, const char* what,
                              typename ValueTweener<V>::Adjust adjust = nullptr) {
    auto t = std::make_shared<ValueTweener<V>>(std::move(getter), std::move(setter), end, duration);
    t->SetAdjust(adjust);
    t->SetTarget(target);
    // The caller still gets a handle it can chain calls on. The tween is already killed, so
    // Advance and GotoTotal return before reaching a getter or setter that holds the null pointer.
    if (!target) {
        Log::Warning(kCategory, what, " on a missing target");
        t->Kill();
    }
    Tween::Register(t);
    return t;
}

// Euler angles that turn no more than 180 degrees on each axis.
void ShortestEuler(Vector3& start, Vector3& end) {
    for (int i = 0; i < 3; ++i) {
        float d = std::fmod(end[i] - start[i], 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        end[i] = start[i] + d;
    }
}

std::shared_ptr<Tweener> MoveAxis(Transform* t, int axis, bool local, float end, float d, const char* what) {
    return Make<float>(
        t, [t, axis, local] { return (local ? t->localPosition() : t->position())[axis]; },
        [t, axis, local](float v) {
            // Read again on each step so that only one axis is overwritten; an X and a Y tween can
            // then run on the same transform together.
            Vector3 p = local ? t->localPosition() : t->position();
            p[axis] = v;
            if (local)
                t->setLocalPosition(p);
            else
                t->setPosition(p);
        },
        end, d, what);
}

std::shared_ptr<Tweener> ScaleAxis(Transform* t, int axis, float end, float d, const char* what) {
    return Make<float>(
        t, [t, axis] { return t->localScale()[axis]; },
        [t, axis](float v) {
            // As in MoveAxis, the other two axes keep whatever they hold now.
            Vector3 s = t->localScale();
            s[axis] = v;
            t->setLocalScale(s);
        },
        end, d, what);
}

// A path from the start position through the waypoints, walked by a 0..1 tween at constant speed.
struct PathWalk {
    Transform* target;
    bool local;
    PathType type;
    // Straight pieces per pair of nodes on a curved path; values below 1 count as 1.
    int resolution;
    std::vector<Vector3> waypoints;
    // The flattened path, filled by Build and empty until then.
    std::vector<Vector3> points;
    std::vector<float> lengths;  // distance along the path at each point

    Vector3 current() const { return local ? target->localPosition() : target->position(); }

    // With 3 waypoints and a resolution of 10 there are 4 nodes and 3 spans, so a curved path gets
    // 31 points. With fewer than three nodes there is nothing to bend and the nodes are used
    // directly.
    void Build(Vector3 start) {
        std::vector<Vector3> nodes;
        nodes.reserve(waypoints.size() + 1);
        nodes.push_back(start);
        nodes.insert(nodes.end(), waypoints.begin(), waypoints.end());
        points.clear();
        if (type == PathType::Linear || nodes.size() < 3) {
            points = nodes;
        } else {
            // Catmull-Rom through every node; the end nodes stand in for the missing outer controls.
            int res = std::max(1, resolution);
            points.push_back(nodes[0]);
            for (size_t i = 0; i + 1 < nodes.size(); ++i) {
                Vector3 p0 = nodes[i == 0 ? 0 : i - 1], p1 = nodes[i], p2 = nodes[i + 1];
                Vector3 p3 = nodes[std::min(i + 2, nodes.size() - 1)];
                // Starts at 1 because u = 0 would repeat the point that ended the span before.
                for (int k = 1; k <= res; ++k) {
                    float u = static_cast<float>(k) / static_cast<float>(res);
                    float u2 = u * u, u3 = u2 * u;
                    points.push_back((p1 * 2.0f + (p2 - p0) * u +
                                      (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
                                      (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
                                     0.5f);
                }
            }
        }
        lengths.assign(points.size(), 0.0f);
        for (size_t i = 1; i < points.size(); ++i)
            lengths[i] = lengths[i - 1] + Vector3::Distance(points[i - 1], points[i]);
    }

    // Looks up by distance rather than by point index, which keeps the speed even where points are
    // unevenly spaced. With lengths 0, 3, 5 and fraction 0.8 the distance is 4, so the result lies
    // halfway between the last two points.
    Vector3 At(float fraction) const {
        if (points.empty()) return current();
        float total = lengths.back();
        if (points.size() == 1 || total <= 0.0f) return points.front();
        float d = std::clamp(fraction, 0.0f, 1.0f) * total;
        size_t i = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin());
        // At the full distance no length is greater, so the search runs off the end.
        if (i >= points.size()) return points.back();
        if (i == 0) return points.front();
        float span = lengths[i] - lengths[i - 1];
        float f = span > 0.0f ? (d - lengths[i - 1]) / span : 0.0f;
        return Vector3::LerpUnclamped(points[i - 1], points[i], f);
    }
};

std::shared_ptr<Tweener> Path(Transform* t, std::vector<Vector3> waypoints, float d, PathType type,
                              int resolution, bool local, const char* what) {
    // Shared by the getter and the setter, so the path built by one is the path walked by the
    // other.
    auto walk =
        std::make_shared<PathWalk>(PathWalk{t, local, type, resolution, std::move(waypoints), {}, {}});
    return Make<float>(
        t,
        [walk] {
            // Reading the start value is what builds the path, so it begins wherever the target
            // stands at that moment, not where it stood when the tween was made.
            walk->Build(walk->current());
            return 0.0f;
        },
        [walk](float f) {
            Vector3 p = walk->At(f);
            if (walk->local)
                walk->target->setLocalPosition(p);
            else
                walk->target->setPosition(p);
        },
        1.0f, d, what);
}

}  // namespace

std::shared_ptr<Tweener> Tween::DOMove(Transform* t, Vector3 end, float d) {
    return Make<Vector3>(
        t, [t] { return t->position(); }, [t](Vector3 v) { t->setPosition(v); }, end, d, "DOMove");
}
std::shared_ptr<Tweener> Tween::DOMoveX(Transform* t, float end, float d) {
    return MoveAxis(t, 0, false, end, d, "DOMoveX");
}
std::shared_ptr<Tweener> Tween::DOMoveY(Transform* t, float end, float d) {
    return MoveAxis(t, 1, false, end, d, "DOMoveY");
}
std::shared_ptr<Tweener> Tween::DOMoveZ(Transform* t, float end, float d) {
    return MoveAxis(t, 2, false, end, d, "DOMoveZ");
}

std::shared_ptr<Tweener> Tween::DOLocalMove(Transform* t, Vector3 end, float d) {
    return Make<Vector3>(
        t, [t] { return t->localPosition(); }, [t](Vector3 v) { t->setLocalPosition(v); }, end, d,
        "DOLocalMove");
}
std::shared_ptr<Tweener> Tween::DOLocalMoveX(Transform* t, float end, float d) {
    return MoveAxis(t, 0, true, end, d, "DOLocalMoveX");
}
std::shared_ptr<Tweener> Tween::DOLocalMoveY(Transform* t, float end, float d) {
    return MoveAxis(t, 1, true, end, d, "DOLocalMoveY");
}
std::shared_ptr<Tweener> Tween::DOLocalMoveZ(Transform* t, float end, float d) {
    return MoveAxis(t, 2, true, end, d, "DOLocalMoveZ");
}

// Fast mode passes ShortestEuler to adjust the angles. Other modes pass no adjustment, so an end
// of 720 is not cut down to a shorter turn.
std::shared_ptr<Tweener> Tween::DORotate(Transform* t, Vector3 end, float d, RotateMode mode) {
    return Make<Vector3>(
        t, [t] { return t->eulerAngles(); }, [t](Vector3 v) { t->setRotation(Quaternion::Euler(v)); }, end, d,
        "DORotate", mode == RotateMode::Fast ? &ShortestEuler : nullptr);
}

std::shared_ptr<Tweener> Tween::DOLocalRotate(Transform* t, Vector3 end, float d, RotateMode mode) {
    return Make<Vector3>(
        t, [t] { return t->localEulerAngles(); },
        [t](Vector3 v) { t->setLocalRotation(Quaternion::Euler(v)); }, end, d, "DOLocalRotate",
        mode == RotateMode::Fast ? &ShortestEuler : nullptr);
}

std::shared_ptr<Tweener> Tween::DORotateQuaternion(Transform* t, Quaternion end, float d) {
    return Make<Quaternion>(
        t, [t] { return t->rotation(); }, [t](Quaternion q) { t->setRotation(q); }, end, d,
        "DORotateQuaternion");
}

std::shared_ptr<Tweener> Tween::DOLocalRotateQuaternion(Transform* t, Quaternion end, float d) {
    return Make<Quaternion>(
        t, [t] { return t->localRotation(); }, [t](Quaternion q) { t->setLocalRotation(q); }, end, d,
        "DOLocalRotateQuaternion");
}

std::shared_ptr<Tweener> Tween::DOScale(Transform* t, Vector3 end, float d) {
    return Make<Vector3>(
        t, [t] { return t->localScale(); }, [t](Vector3 v) { t->setLocalScale(v); }, end, d, "DOScale");
}
std::shared_ptr<Tweener> Tween::DOScale(Transform* t, float end, float d) {
    return DOScale(t, Vector3(end, end, end), d);
}
std::shared_ptr<Tweener> Tween::DOScaleX(Transform* t, float end, float d) {
    return ScaleAxis(t, 0, end, d, "DOScaleX");
}
std::shared_ptr<Tweener> Tween::DOScaleY(Transform* t, float end, float d) {
    return ScaleAxis(t, 1, end, d, "DOScaleY");
}
std::shared_ptr<Tweener> Tween::DOScaleZ(Transform* t, float end, float d) {
    return ScaleAxis(t, 2, end, d, "DOScaleZ");
}

std::shared_ptr<Tweener> Tween::DOPath(Transform* t, std::vector<Vector3> waypoints, float d, PathType type,
                                       int resolution) {
    return Path(t, std::move(waypoints), d, type, resolution, false, "DOPath");
}
std::shared_ptr<Tweener> Tween::DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float d,
                                            PathType type, int resolution) {
    return Path(t, std::move(waypoints), d, type, resolution, true, "DOLocalPath");
}

std::shared_ptr<Tweener> Tween::DOColor(IColorOwner* owner, Color end, float d) {
    return Make<Color>(
        owner, [owner] { return owner->color(); }, [owner](Color c) { owner->setColor(c); }, end, d,
        "DOColor");
}

// The setter reads the colour afresh and replaces only its alpha, so colour changes made meanwhile
// are kept.
std::shared_ptr<Tweener> Tween::DOFade(IColorOwner* owner, float alpha, float d) {
    return Make<float>(
        owner, [owner] { return owner->color().a; },
        [owner](float a) { owner->setColor(owner->color().WithAlpha(a)); }, alpha, d, "DOFade");
}

std::shared_ptr<Tweener> Tween::ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter,
                                        float alpha, float d) {
    // The empty functions go straight to To, because the lambdas below are never empty themselves
    // and would hide what is missing.
    if (!getter || !setter) return To<float>(nullptr, nullptr, alpha, d);
    return To<float>([getter] { return getter().a; },
                     [getter, setter](float a) { setter(getter().WithAlpha(a)); }, alpha, d);
}

std::shared_ptr<Sequence> Tween::NewSequence() {
    auto s = std::make_shared<Sequence>();
    // Registered while still empty; items can be added until the first step sets started_.
    Register(s);
    return s;
}

// An empty sequence whose length is the delay. The callback is its OnComplete, so Kill(true) runs
// it early and a plain Kill drops it. A delay of 0 or less adds no interval, and the call then
// comes on the first step.
std::shared_ptr<Sequence> Tween::DelayedCall(float delay, Callback callback, bool ignoreTimeScale) {
    return NewSequence()->AppendInterval(delay)->SetUpdate(ignoreTimeScale)->OnComplete(std::move(callback));
}

}  // namespace Engine
