/*
 * Keeps the list of running tweens and moves them once per frame, in the Tweens phase. Update
 * advances the tweens one by one, then Sweep drops those that were killed or taken into a
 * sequence. The by-target and global calls go through ForEach, which hands live top-level tweens
 * to a small function and counts those it accepts. They leave killed tweens in the list, so each
 * walk has to skip dead entries until the next sweep.
 */
#include "Engine/Tween/TweenManager.h"

#include <algorithm>

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace Engine {

TweenManager::~TweenManager() {
    // The scenes are gone by now: callbacks could only reach destroyed objects, so none fire.
    for (auto& t : tweens_) t->KillInternal(false);
    tweens_.clear();
}

void TweenManager::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Tweens) Update(Time::deltaTime, Time::unscaledDeltaTime);
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    // Tweens created during this step (by callbacks) wait for the next one; the list only grows
    // here, and dead entries go in the sweep after the loop.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween* t = tweens_[i].get();
        // A tween inside a sequence is driven by that sequence; advancing it here too would move
        // it twice per frame.
        if (t->killed_ || t->sequenced_) continue;
        try {
            t->Advance(t->ignoreTimeScale_ ? unscaledDeltaTime : deltaTime);
        } catch (const std::exception& e) {
            // A getter or setter threw: that tween is broken for good, the others go on.
            Log::Error("Tween", "tween step failed, killing the tween: ", e.what());
            t->KillInternal(false);
        } catch (...) {
            Log::Error("Tween", "tween step failed, killing the tween");
            t->KillInternal(false);
        }
    }
    Sweep();
}

void TweenManager::Sweep() {
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) {
        if (!t->killed_ && !t->sequenced_ && t->AnyTargetDead()) t->KillInternal(true);
        return t->killed_ || t->sequenced_;
    });
}

void TweenManager::Add(const std::shared_ptr<Tween>& t) {
    if (t->killed_) return;
    tweens_.push_back(t);
}

TweenManager* TweenManager::Find() {
    return App::Exists() ? App::Current().FindSystem<TweenManager>() : nullptr;
}

// The list is walked to its current end, so tweens added by f are visited as well: with three
// entries, one added during the second call makes a fourth visit. The shared_ptr copy keeps the
// tween alive while f runs, even if the vector reallocates. Without an App or manager the result
// is 0.
template <class F>
int TweenManager::ForEach(F&& f) {
    TweenManager* m = Find();
    if (!m) return 0;
    int n = 0;
    // By index and re-read each time: f may fire callbacks that create tweens.
    for (size_t i = 0; i < m->tweens_.size(); ++i) {
        std::shared_ptr<Tween> t = m->tweens_[i];
        if (t->killed_ || t->sequenced_) continue;
        if (f(*t)) ++n;
    }
    return n;
}

int TweenManager::KillTarget(const void* id, bool complete) {
    if (!id) return 0;
    return ForEach([&](Tween& t) {
        if (!t.HasTarget(id)) return false;
        t.Kill(complete);
        return true;
    });
}

int TweenManager::CompleteTarget(const void* id) {
    if (!id) return 0;
    return ForEach([&](Tween& t) {
        // Infinite loops have no end to jump to, so they are left out of the count.
        if (!t.HasTarget(id) || t.complete_ || t.loops_ < 0) return false;
        t.Complete();
        return true;
    });
}

int TweenManager::PauseTarget(const void* id) {
    if (!id) return 0;
    return ForEach([&](Tween& t) {
        if (!t.HasTarget(id) || !t.IsPlaying()) return false;
        t.Pause();
        return true;
    });
}

int TweenManager::PlayTarget(const void* id) {
    if (!id) return 0;
    return ForEach([&](Tween& t) {
        // A completed tween kept by SetAutoKill(false) is not resumed here; it needs a restart or
        // rewind.
        if (!t.HasTarget(id) || t.playing_ || t.complete_) return false;
        t.Play();
        return true;
    });
}

bool TweenManager::IsTweeningTarget(const void* id, bool alsoCheckIfPlaying) {
    if (!id) return false;
    return ForEach([&](Tween& t) {
               // A tween whose target died stays listed until the next sweep, so it is ruled out
               // here. Paused tweens count unless alsoCheckIfPlaying is set.
               return t.HasTarget(id) && !t.complete_ && !t.AnyTargetDead() &&
                      (!alsoCheckIfPlaying || t.playing_);
           }) > 0;
}

int TweenManager::KillAll(bool complete) {
    return ForEach([&](Tween& t) {
        t.Kill(complete);
        return true;
    });
}

int TweenManager::CompleteAll() {
    return ForEach([](Tween& t) {
        if (t.complete_ || t.loops_ < 0) return false;
        t.Complete();
        return true;
    });
}

int TweenManager::PauseAll() {
    return ForEach([](Tween& t) {
        if (!t.IsPlaying()) return false;
        t.Pause();
        return true;
    });
}

int TweenManager::PlayAll() {
    return ForEach([](Tween& t) {
        if (t.playing_ || t.complete_) return false;
        t.Play();
        return true;
    });
}

int TweenManager::TotalActiveTweens() {
    // Includes paused tweens and completed ones not yet killed.
    return ForEach([](Tween&) { return true; });
}

int TweenManager::TotalPlayingTweens() {
    return ForEach([](Tween& t) { return t.IsPlaying(); });
}

}  // namespace Engine
