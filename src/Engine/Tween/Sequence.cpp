/*
 * Lays tweens and callbacks out on one timeline and plays it as a single tween. The building calls
 * record items with start and end times until the first step sets started_. From then on the base
 * class turns time into a loop and a position and calls ApplyState, which goes loop by loop
 * through BeginCycle and MoveTo; MoveTo drives the child tweens and fires the callbacks it passes.
 * appliedCycle_ and appliedTime_ remember what is on show, so each move covers just the stretch
 * since the last one.
 */
#include "Engine/Tween/Sequence.h"

#include <algorithm>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {

constexpr const char* kCategory = "Tween";
// Loops of a sequence skipped in one step are replayed (callbacks and all) up to this many.
constexpr int kMaxReplayedLoops = 8;

}  // namespace

// Replaces the default ease taken by the base constructor, which would otherwise bend the whole
// timeline on top of each child's own ease.
Sequence::Sequence() {
    ease_ = Ease::Linear;
}

// ---- Building ----

bool Sequence::CanBuild(const char* what) const {
    if (killed_) return false;
    if (started_) {
        Log::Warning(kCategory, what, ": a sequence cannot change once it has started");
        return false;
    }
    return true;
}

bool Sequence::CanNest(const std::shared_ptr<Tween>& t) const {
    const char* problem = nullptr;
    if (!t)
        problem = "no tween";
    else if (t->killed_)
        problem = "a killed tween";
    else if (t->sequenced_)
        problem = "a tween that is in a sequence already";
    else
        for (const Tween* p = this; p; p = p->parent_)
            if (p == t.get()) problem = "the sequence itself";
    if (problem) Log::Warning(kCategory, "cannot add ", problem, " to a sequence");
    return problem == nullptr;
}

// Appending a 1-second tween with a 0.5 delay and 2 loops to a 2-second timeline gives start 2.5,
// end 4.5 and a new duration of 4.5.
void Sequence::InsertTween(float at, const std::shared_ptr<Tween>& t) {
    // The tween's delay becomes time before it on the timeline.
    at = std::max(at, 0.0f) + t->delay_;
    if (t->loops_ < 0) {
        Log::Warning(kCategory, "infinite loops inside a sequence play once");
        t->loops_ = 1;
    }
    t->sequenced_ = true;
    t->parent_ = this;
    // A finished child has to survive, because a later loop or a rewind drives it again.
    t->autoKill_ = false;
    t->delay_ = 0.0f;
    t->elapsedDelay_ = 0.0f;
    t->delayComplete_ = true;
    t->playing_ = true;
    float length = t->duration_ * static_cast<float>(t->loops_);
    items_.push_back({t, {}, at, at + length});
    // Taken after the delay was added, so Join lines up with the moment the tween begins to move.
    lastInsert_ = at;
    duration_ = std::max(duration_, at + length);
}

void Sequence::Shift(float seconds) {
    for (auto& it : items_) {
        it.start += seconds;
        it.end += seconds;
    }
    lastInsert_ += seconds;
    duration_ += seconds;
}

std::shared_ptr<Sequence> Sequence::Append(const std::shared_ptr<Tween>& t) {
    if (CanBuild("Append") && CanNest(t)) InsertTween(duration_, t);
    return self();
}

std::shared_ptr<Sequence> Sequence::Prepend(const std::shared_ptr<Tween>& t) {
    if (CanBuild("Prepend") && CanNest(t)) {
        float loops = t->loops_ < 0 ? 1.0f : static_cast<float>(t->loops_);
        // Makes room for exactly the delay and length InsertTween will use, counting infinite
        // loops as one pass. It has to come first, or the new tween would be shifted too.
        Shift(t->delay_ + t->duration_ * loops);
        InsertTween(0.0f, t);
    }
    return self();
}

std::shared_ptr<Sequence> Sequence::Join(const std::shared_ptr<Tween>& t) {
    if (CanBuild("Join") && CanNest(t)) InsertTween(lastInsert_, t);
    return self();
}

std::shared_ptr<Sequence> Sequence::Insert(float atPosition, const std::shared_ptr<Tween>& t) {
    if (CanBuild("Insert") && CanNest(t)) InsertTween(atPosition, t);
    return self();
}

std::shared_ptr<Sequence> Sequence::AppendInterval(float seconds) {
    if (CanBuild("AppendInterval") && seconds > 0.0f) duration_ += seconds;
    return self();
}

std::shared_ptr<Sequence> Sequence::PrependInterval(float seconds) {
    if (CanBuild("PrependInterval") && seconds > 0.0f) Shift(seconds);
    return self();
}

std::shared_ptr<Sequence> Sequence::AppendCallback(Callback cb) {
    return InsertCallback(duration_, std::move(cb));
}

// Shifts nothing. Among items starting at 0 it runs after those added earlier, since the sort at
// startup is stable.
std::shared_ptr<Sequence> Sequence::PrependCallback(Callback cb) {
    return InsertCallback(0.0f, std::move(cb));
}

std::shared_ptr<Sequence> Sequence::InsertCallback(float atPosition, Callback cb) {
    if (!CanBuild("InsertCallback") || !cb) return self();
    atPosition = std::max(atPosition, 0.0f);
    items_.push_back({nullptr, std::move(cb), atPosition, atPosition});
    duration_ = std::max(duration_, atPosition);
    return self();
}

// ---- Playing ----

void Sequence::Startup() {
    // Same start: in the order they were added.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
}

// On a 4-second yoyo timeline with linear ease, loop 1 at 1 second shows 3. An empty timeline
// stays at 0, which avoids the division.
float Sequence::TimelineAt(int cycle, float pos) const {
    if (duration_ <= 0.0f) return 0.0f;
    bool inverse = loopType_ == LoopType::Yoyo && cycle % 2 != 0;
    float x = inverse ? duration_ - pos : pos;
    return duration_ * EaseValue(x / duration_);
}

void Sequence::BeginCycle(int cycle, bool first) {
    if (!first) {
        if (loopType_ == LoopType::Yoyo) {
            // Yoyo loops turn where the last one ended; after skipped loops, get there silently.
            float start = TimelineAt(cycle, 0.0f);
            if (start != appliedTime_) MoveTo(start, Mode::Silent);
        } else {
            // Restart (incremental sequences restart too): everything back to its start values.
            RewindChildren(false);
        }
    }
    appliedCycle_ = cycle;
    appliedTime_ = TimelineAt(cycle, 0.0f);
    // A restarted loop fires callbacks at its start point again. A yoyo loop turns where the last
    // one ended, and those callbacks have just fired.
    includeStart_ = first || loopType_ != LoopType::Yoyo;
}

void Sequence::MoveTo(float to, Mode mode) {
    const float from = appliedTime_;
    const bool include = includeStart_;
    includeStart_ = false;
    const Mode childMode = mode == Mode::Update ? Mode::Update : Mode::Silent;
    const bool fire = mode == Mode::Update;
    // Forward moves exclude the start point and include the end, so steps 0.5 to 1 and 1 to 1.5
    // fire a callback at 1 once. Backward moves mirror this, walking the items in reverse.
    if (to >= from) {
        for (size_t i = 0; i < items_.size() && !killed_; ++i) {
            Item& it = items_[i];
            if (!it.tween) {
                if (fire && (include ? it.start >= from : it.start > from) && it.start <= to)
                    Invoke(it.callback);
                continue;
            }
            if (it.start > to || it.end < from) continue;
            // A tween at 2..3 crossed by a move from 0 to 5 gets 1, its full length, so it still
            // lands on its end value.
            double local =
                std::clamp(static_cast<double>(to) - it.start, 0.0, static_cast<double>(it.end - it.start));
            it.tween->GotoTotal(local, childMode);
        }
    } else {
        for (size_t i = items_.size(); i-- > 0 && !killed_;) {
            Item& it = items_[i];
            if (!it.tween) {
                if (fire && (include ? it.start <= from : it.start < from) && it.start >= to)
                    Invoke(it.callback);
                continue;
            }
            // Tweens never reached have nothing to undo.
            if (it.start > from || it.end < to || !it.tween->started_) continue;
            double local =
                std::clamp(static_cast<double>(to) - it.start, 0.0, static_cast<double>(it.end - it.start));
            it.tween->GotoTotal(local, childMode);
        }
    }
    appliedTime_ = to;
}

void Sequence::ApplyState(int, float, int cycle, float pos, Mode mode) {
    // Counts nested walks, since a callback can move this sequence again. Only the outermost may
    // clear items_, or a loop further up would lose the item it is using.
    ++walking_;
    if (appliedCycle_ < 0 || cycle < appliedCycle_) {
        // First move, or back across loops (a Goto): start over and walk forward without callbacks.
        if (appliedCycle_ >= 0) RewindChildren(false);
        BeginCycle(0, true);
    }
    while (!killed_ && appliedCycle_ < cycle) {
        MoveTo(TimelineAt(appliedCycle_, duration_), mode);
        if (killed_) break;
        int next = appliedCycle_ + 1;
        // From loop 0 to 9 each loop is replayed; from 0 to 20 the walk goes from the end of loop
        // 0 straight to loop 20.
        if (cycle - next > kMaxReplayedLoops) next = cycle;
        BeginCycle(next, false);
    }
    if (!killed_) MoveTo(TimelineAt(cycle, pos), mode);
    --walking_;
    if (walking_ == 0 && clearPending_) {
        clearPending_ = false;
        items_.clear();
    }
}

void Sequence::RewindChildren(bool replayStart) {
    // Last first, so the earliest tween on a shared target leaves its start value.
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i].tween && items_[i].tween->started_) items_[i].tween->RewindInternal(replayStart);
}

void Sequence::ApplyRewind() {
    ++walking_;
    RewindChildren(true);
    --walking_;
    // Makes the next ApplyState take its first-move branch.
    appliedCycle_ = -1;
    appliedTime_ = 0.0f;
    includeStart_ = true;
    if (walking_ == 0 && clearPending_) {
        clearPending_ = false;
        items_.clear();
    }
}

// One dead target among the children counts for the whole sequence, so Advance then kills all of
// it.
bool Sequence::AnyTargetDead() const {
    if (Tween::AnyTargetDead()) return true;
    for (const auto& it : items_)
        if (it.tween && it.tween->AnyTargetDead()) return true;
    return false;
}

bool Sequence::HasTarget(const void* id) const {
    if (Tween::HasTarget(id)) return true;
    for (const auto& it : items_)
        if (it.tween && it.tween->HasTarget(id)) return true;
    return false;
}

void Sequence::OnKilled() {
    for (auto& it : items_)
        if (it.tween) it.tween->KillInternal(false);
    // Callbacks held here may hold this sequence's handle; drop them, unless one is running now.
    if (walking_ > 0)
        clearPending_ = true;
    else
        items_.clear();
}

}  // namespace Engine
