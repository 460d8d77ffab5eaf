/*
 * Keeps the figure last drawn beside its text, so that a change coming in through the subscription
 * can be told as a rise and animate the icon.
 */
#include "Panel/UICoinCounter.h"

#include "Engine/Tween/Sequence.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIStyle.h"
#include "Records/TextFormat.h"

void UICoinCounter::SetAmount(int64_t coins) {
    shown_ = coins;
    if (amount) amount->setText(TextFormat::FormatN0(coins));
}

void UICoinCounter::Bind(ObservableValue<int>& value) {
    Engine::Ref<UICoinCounter> self(this);
    value.Subscribe(Engine::Ref<Engine::Component>(this), [self](const int& coins) {
        if (!self) return;
        // Compared before SetAmount overwrites shown_. bound_ is still false while Subscribe runs,
        // so a call made from inside it doesn't pulse.
        const bool rise = self->bound_ && coins > self->shown_;
        self->SetAmount(coins);
        if (rise) self->Pulse();
    });
    bound_ = true;
}

void UICoinCounter::Pulse() {
    Engine::RectTransform* t = icon.get();
    if (!t) return;
    // Stops a pulse still running, found by the target set below; the scale it left behind is then
    // reset.
    Engine::TweenManager::Kill(t);
    t->setLocalScale({1, 1, 1});
    auto seq = Engine::Tween::NewSequence();
    seq->Append(Engine::Tween::DOScale(t, 1.2f, UIStyle::kPopSeconds)->SetEase(Engine::Ease::OutBack));
    seq->Append(Engine::Tween::DOScale(t, 1.0f, UIStyle::kPopSeconds));
    seq->SetTarget(t)->SetUpdate(true);
}
