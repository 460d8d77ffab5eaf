#pragma once
#include "Engine/Tween/Tween.h"

namespace Engine {

// A tween of one value from a start to an end. The start is read from the target when the tween
// first plays (after its delay), unless From() fixed it already.
class Tweener : public TweenOps<Tweener> {
public:
    // The end value is an offset from the start value. Only before the tween starts.
    std::shared_ptr<Tweener> SetRelative(bool relative = true);
    // Plays from the given value to the current one instead, and shows the given value at once.
    // isRelative: the given value is an offset from the current one.
    std::shared_ptr<Tweener> From(bool isRelative = false);

protected:
    Tweener() = default;
    void ApplyState(int prevCycle, float prevPos, int cycle, float pos, Mode mode) final;
    void ApplyRewind() final;
    // Shows start + change * (loopOffset + eased).
    virtual void ApplyValue(float eased, int loopOffset) = 0;

    bool relative_ = false;
    bool isFrom_ = false;
};

}  // namespace Engine

#include "Engine/Tween/ValueTweener.h"
