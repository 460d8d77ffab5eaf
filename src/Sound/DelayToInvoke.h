#pragma once
#include <functional>

#include "Engine/Core/Routine.h"

// Turns "call this later" into a routine the caller starts on its own component, so the call is
// dropped if that component stops its routines or is destroyed first.
class DelayToInvoke {
public:
    // After `delaySeconds` of scaled game time; a delay of 0 still waits one yield.
    static Engine::Routine DelayToInvokeDo(std::function<void()> action, float delaySeconds);
    // At the end of the current frame, after it has been rendered.
    static Engine::Routine DelayToInvokeDoFrame(std::function<void()> action);
};
