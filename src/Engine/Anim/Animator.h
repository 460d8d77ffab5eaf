#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Anim/AnimationClip.h"
#include "Engine/Core/Component.h"

namespace Engine {

// Plays named states, each a code-defined AnimationClip over the transforms below this object.
// One state plays at a time, advanced in Update by the frame time times `speed` (times the
// state's own speed). A state that does not loop stops on its last pose and reports completion
// to the callback given to Play and to every completion listener.
//
// Play(name) switches to another state from its start; asking for the state already running
// lets it run on, and asking again for a finished state plays it again from the start.
// Play(name, normalizedTime) always jumps to that point (0 = start, 1 = end).
class Animator : public Component {
public:
    using Completion = std::function<void(const std::string& state)>;

    void AddState(const std::string& name, std::shared_ptr<AnimationClip> clip, float stateSpeed = 1.0f);
    bool HasState(const std::string& name) const;
    std::vector<std::string> stateNames() const;

    // Played from its start each time the object is shown, when set.
    std::string defaultState;
    float speed = 1.0f;            // below 0 counts as 0
    bool useUnscaledTime = false;  // for interfaces that animate while the game is paused

    // False, with a warning, for an unknown state (the current one carries on).
    bool Play(const std::string& name, Completion onComplete = {});
    bool Play(const std::string& name, float normalizedTime, Completion onComplete = {});
    void Stop();  // holds the current pose

    bool isPlaying() const { return playing_; }
    const std::string& currentState() const { return current_; }
    bool IsInState(const std::string& name) const { return !current_.empty() && current_ == name; }
    // Seconds into the current state, and as a fraction of its length (past 1 after loops).
    float stateTime() const { return time_; }
    float normalizedTime() const;

    int AddCompletionListener(Completion c);
    void RemoveCompletionListener(int id);

    // Advances by dt seconds of frame time (what Update does).
    void Step(float dt);

    void OnEnable() override;
    void Update() override;

private:
    struct State {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
        float speed;
    };
    const State* Find(const std::string& name) const;
    void Apply();

    std::vector<State> states_;
    std::string current_;
    const State* state_ = nullptr;
    float time_ = 0;
    bool playing_ = false;
    Completion onComplete_;
    struct Listener {
        int id;
        Completion fn;
    };
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
};

}  // namespace Engine
