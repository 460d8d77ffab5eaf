#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

class AutoPilot;

// The autopilot at an input script's word (`autoplay on|off`). On, it keeps an AutoPilot on the
// run under way and on every run that starts later, playing through the same drag input as a
// player; off, it takes the autopilot away (one started by --autoplay too) and lifts its finger,
// so the ball flies on unsteered until the script (or a miss) says otherwise.
class ScriptedAutoplay : public Engine::Component {
public:
    static void SetOn(bool on);
    static bool IsOn() { return on_; }

    void Update() override;

private:
    static void TakeOff();

    Engine::Ref<AutoPilot> pilot_;
    static inline bool on_ = false;
    static inline Engine::Ref<ScriptedAutoplay> current_;
};
