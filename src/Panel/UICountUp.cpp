/*
 * Each Update moves the count one step and draws it, until a step would pass the target and Finish
 * takes over.
 */
#include "Panel/UICountUp.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Tween/Sequence.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Text.h"
#include "Panel/UIMotion.h"
#include "Records/TextFormat.h"

int64_t UICountUp::StepFor(int64_t from, int64_t target) {
    const int64_t climb = target - from;
    // A climb of 250 gives 2, so 125 steps. A downward climb gives 1, which passes the target on
    // the first step and ends at once.
    return climb < 100 ? 1 : climb / 100;
}

Engine::Text* UICountUp::Target() {
    if (!text) text = gameObject()->GetComponent<Engine::Text>();
    return text.get();
}

void UICountUp::Show(int64_t v) {
    shown_ = v;
    if (Engine::Text* t = Target()) t->setText(format ? format(v) : TextFormat::FormatN0(v));
}

void UICountUp::Play(int64_t target, int64_t from) {
    target_ = target;
    next_ = from;
    step_ = StepFor(from, target);
    running_ = true;
    Advance();
}

void UICountUp::Advance() {
    next_ += step_;
    // Landing exactly on the target is still an ordinary step; Finish then comes one frame later.
    if (target_ < next_) {
        Finish();
        return;
    }
    Show(next_);
}

void UICountUp::Finish() {
    if (!running_) return;
    // Cleared before onComplete runs, so the callback may call Play again.
    running_ = false;
    Show(target_);
    if (Engine::Text* t = Target()) UIMotion::Pop(t->transform());
    if (onComplete) onComplete();
}

void UICountUp::Update() {
    if (running_) Advance();
}
