/*
 * Moves a clock through one named clip at a time and writes the pose at that clock to the object's
 * transform. Both Play forms choose the state and set the clock, Step advances it, and Apply turns
 * it into a pose. state_ points into states_, so AddState must look it up again by the name in
 * current_.
 */
#include "Engine/Anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"

namespace Engine {

void Animator::AddState(const std::string& name, std::shared_ptr<AnimationClip> clip, float stateSpeed) {
    // Step, Apply and normalizedTime use the clip without a null check, so a state given none gets
    // a clip here.
    if (!clip) clip = std::make_shared<AnimationClip>(name);
    std::string keep = current_;
    auto it = std::find_if(states_.begin(), states_.end(), [&](const State& s) { return s.name == name; });
    if (it != states_.end())
        *it = {name, std::move(clip), stateSpeed};
    else
        states_.push_back({name, std::move(clip), stateSpeed});
    // The vector may have moved: find the running state again.
    state_ = keep.empty() ? nullptr : Find(keep);
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (const State& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::HasState(const std::string& name) const {
    return Find(name) != nullptr;
}

std::vector<std::string> Animator::stateNames() const {
    std::vector<std::string> out;
    for (const State& s : states_) out.push_back(s.name);
    return out;
}

bool Animator::Play(const std::string& name, Completion onComplete) {
    const State* s = Find(name);
    if (!s) {
        Log::Warning("Anim", "'", this->name(), "' has no animation state '", name, "'");
        return false;
    }
    // Only a state still playing runs on, and an empty callback does not displace the one waiting.
    // A finished or stopped state falls through and restarts.
    if (s == state_ && playing_) {
        if (onComplete) onComplete_ = std::move(onComplete);
        return true;
    }
    return Play(name, 0.0f, std::move(onComplete));
}

bool Animator::Play(const std::string& name, float normalizedTime, Completion onComplete) {
    const State* s = Find(name);
    if (!s) {
        Log::Warning("Anim", "'", this->name(), "' has no animation state '", name, "'");
        return false;
    }
    state_ = s;
    current_ = name;
    time_ = std::max(0.0f, normalizedTime) * s->clip->length();
    playing_ = true;
    onComplete_ = std::move(onComplete);
    Apply();
    return true;
}

void Animator::Stop() {
    playing_ = false;
}

float Animator::normalizedTime() const {
    if (!state_) return 0;
    float len = state_->clip->length();
    return len > 0 ? time_ / len : 1.0f;
}

int Animator::AddCompletionListener(Completion c) {
    int id = nextListener_++;
    listeners_.push_back({id, std::move(c)});
    return id;
}

void Animator::RemoveCompletionListener(int id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
        listeners_.end());
}

void Animator::Apply() {
    if (!state_) return;
    const AnimationClip& clip = *state_->clip;
    float len = clip.length();
    float t = time_;
    // time_ keeps growing across loops, so only the sampled time wraps: 5 seconds into a 2 second
    // clip samples at 1, while normalizedTime gives 2.5.
    if (clip.loop && len > 0) t = std::fmod(time_, len);
    clip.Sample(transform(), t);
}

void Animator::Step(float dt) {
    if (!playing_ || !state_) return;
    time_ += dt * std::max(0.0f, speed) * std::max(0.0f, state_->speed);
    float len = state_->clip->length();
    if (state_->clip->loop || time_ < len) {
        Apply();
        return;
    }
    time_ = len;
    Apply();
    // Must precede the callbacks: a Play made inside one sets playing_ again, and clearing it
    // afterwards would freeze the new state.
    playing_ = false;
    // Callbacks may start another state: take what they need first.
    std::string finished = current_;
    Completion once = std::move(onComplete_);
    onComplete_ = {};
    // Iterates over a copy, since a callback may add or remove listeners. One removed during this
    // round is still called.
    auto listeners = listeners_;
    auto call = [&](const Completion& c) {
        if (!c) return;
        try {
            c(finished);
        } catch (const std::exception& e) {
            Log::Error("Anim", "completion callback of '", finished, "' failed: ", e.what());
        }
    };
    call(once);
    for (const Listener& l : listeners) call(l.fn);
}

void Animator::OnEnable() {
    // Passing a time restarts the state even if it is still playing.
    if (!defaultState.empty() && HasState(defaultState)) Play(defaultState, 0.0f);
}

void Animator::Update() {
    Step(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

}  // namespace Engine
