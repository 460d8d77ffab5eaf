#pragma once
#include <vector>

#include "Engine/Tween/Tween.h"

namespace Engine {

// A timeline of tweens, intervals and callbacks, played as one tween. Build it before it starts
// playing (the next tween step); tweens added to it are driven by it alone and cannot be
// controlled on their own. A tween's delay becomes time before it on the timeline, and infinite
// loops inside a sequence play once.
class Sequence : public TweenOps<Sequence> {
public:
    Sequence();

    // At the end of the timeline.
    std::shared_ptr<Sequence> Append(const std::shared_ptr<Tween>& t);
    // At the start, pushing everything else later.
    std::shared_ptr<Sequence> Prepend(const std::shared_ptr<Tween>& t);
    // At the same time as the tween added last.
    std::shared_ptr<Sequence> Join(const std::shared_ptr<Tween>& t);
    std::shared_ptr<Sequence> Insert(float atPosition, const std::shared_ptr<Tween>& t);
    std::shared_ptr<Sequence> AppendInterval(float seconds);
    std::shared_ptr<Sequence> PrependInterval(float seconds);
    std::shared_ptr<Sequence> AppendCallback(Callback cb);
    std::shared_ptr<Sequence> PrependCallback(Callback cb);
    std::shared_ptr<Sequence> InsertCallback(float atPosition, Callback cb);

protected:
    void Startup() override;
    void ApplyState(int prevCycle, float prevPos, int cycle, float pos, Mode mode) override;
    void ApplyRewind() override;
    bool AnyTargetDead() const override;
    bool HasTarget(const void* id) const override;
    void OnKilled() override;

private:
    struct Item {
        std::shared_ptr<Tween> tween;  // or a callback
        Callback callback;
        float start = 0.0f;
        float end = 0.0f;
    };

    bool CanBuild(const char* what) const;
    bool CanNest(const std::shared_ptr<Tween>& t) const;
    void InsertTween(float at, const std::shared_ptr<Tween>& t);
    void Shift(float seconds);
    // Timeline position shown at `pos` seconds into loop `cycle` (yoyo and the sequence's ease).
    float TimelineAt(int cycle, float pos) const;
    void BeginCycle(int cycle, bool first);
    // Moves the timeline from where it is to `to`, driving what lies between.
    void MoveTo(float to, Mode mode);
    void RewindChildren(bool replayStart);

    std::vector<Item> items_;
    float lastInsert_ = 0.0f;
    int appliedCycle_ = -1;  // -1: nothing shown since the start or a rewind
    float appliedTime_ = 0.0f;
    bool includeStart_ = true;  // the next move also fires callbacks standing at its start point
    int walking_ = 0;
    bool clearPending_ = false;
};

}  // namespace Engine
