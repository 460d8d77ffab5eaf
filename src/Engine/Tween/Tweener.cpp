#include "Engine/Tween/Tweener.h"

#include "Engine/Core/Log.h"

namespace Engine {

std::shared_ptr<Tweener> Tweener::SetRelative(bool relative) {
    if (started_)
        Log::Warning("Tween", "SetRelative after the tween started is ignored");
    else if (!killed_)
        relative_ = relative;
    return self();
}

std::shared_ptr<Tweener> Tweener::From(bool isRelative) {
    if (killed_) return self();
    if (started_) {
        Log::Warning("Tween", "From after the tween started is ignored");
        return self();
    }
    isFrom_ = true;
    relative_ = isRelative;
    if (AnyTargetDead()) {
        KillInternal(true);
        return self();
    }
    // Startup shows the from-value at once, so nothing flashes at the end value for a frame.
    Startup();
    started_ = true;
    return self();
}

void Tweener::ApplyState(int, float, int cycle, float pos, Mode) {
    if (AnyTargetDead()) {
        // Destroyed in the middle of a step (by a callback): never touch it again.
        KillRoot();
        return;
    }
    bool inverse = loopType_ == LoopType::Yoyo && cycle % 2 != 0;
    float t;
    if (duration_ > 0.0f)
        t = (inverse ? duration_ - pos : pos) / duration_;
    else
        t = inverse ? 0.0f : 1.0f;
    ApplyValue(EaseValue(t), loopType_ == LoopType::Incremental ? cycle : 0);
}

void Tweener::ApplyRewind() {
    if (AnyTargetDead()) return;
    ApplyValue(EaseValue(0.0f), 0);
}

}  // namespace Engine
