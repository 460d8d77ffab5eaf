/*
 * Runs sequences, timelines built from tweens, gaps, callbacks and other sequences, frame by frame
 * and checks object positions and callback counts at chosen times. Most tests build a chain,
 * advance the clock with Step or StepTime from the shared fixture, then read the x position.
 * Tweens are linear by default here, so a position shows directly how far the timeline has come.
 * Later tests cover the life of a sequence: completing, rewinding, killing, the death of a target,
 * and edits that must be refused. A sequence has to be built before its first frame, since it
 * takes no changes after that.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "TweenTestSupport.h"

using namespace Engine;

namespace {

// Adds shorthands for the one motion nearly every test uses.
class SequenceTest : public TweenTests::TweenTest {
protected:
    // Linear ease replaces the default curve, so a tween from 0 to 1 that is half over reads
    // exactly 0.5.
    static std::shared_ptr<Tweener> MoveX(Transform* t, float to, float d) {
        return Tween::DOLocalMoveX(t, to, d)->SetEase(Ease::Linear);
    }
    static float X(Transform* t) { return t->localPosition().x; }
};

TEST_F(SequenceTest, AppendJoinInsertIntervalsAndCallbacksKeepTheirTimes) {
    Transform *a = NewObject("a"), *b = NewObject("b"), *c = NewObject("c"), *d = NewObject("d");
    std::vector<std::pair<std::string, double>> events;
    auto seq = Tween::NewSequence()
                   ->Append(MoveX(a, 1, 1.0f))                                             // 0 .. 1
                   ->Join(MoveX(b, 1, 0.5f))                                               // 0 .. 0.5
                   ->AppendInterval(0.5f)                                                  // .. 1.5
                   ->AppendCallback([&] { events.emplace_back("callback", Time::time); })  // at 1.5
                   ->Append(MoveX(c, 1, 0.5f))                                             // 1.5 .. 2
                   ->Insert(0.25f, MoveX(d, 1, 0.25f))                                     // 0.25 .. 0.5
                   ->PrependInterval(0.25f)                                                // all 0.25 later
                   ->OnComplete([&] { events.emplace_back("complete", Time::time); });
    // The longest chain is 1 + 0.5 + 0.5 = 2, and the interval put in front adds 0.25. Joined and
    // inserted tweens lie inside that span and add nothing.
    EXPECT_FLOAT_EQ(seq->Duration(), 2.25f);
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(X(a), 0.0f);
    EXPECT_FLOAT_EQ(X(b), 0.0f);
    // Less the leading gap this is 0.5 on the original timeline: a is halfway, while b and d have
    // both just ended there.
    StepTime(0.5f);  // 0.75
    EXPECT_FLOAT_EQ(X(a), 0.5f);
    EXPECT_FLOAT_EQ(X(b), 1.0f);
    EXPECT_FLOAT_EQ(X(d), 1.0f);
    EXPECT_FLOAT_EQ(X(c), 0.0f);
    StepTime(1.0f);  // 1.75
    EXPECT_FLOAT_EQ(X(a), 1.0f);
    EXPECT_FLOAT_EQ(X(c), 0.0f);
    StepTime(0.25f);  // 2.0
    EXPECT_FLOAT_EQ(X(c), 0.5f);
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(X(c), 1.0f);
    // The callbacks record the frame's clock. All times here are multiples of 1/4, which binary
    // floating point holds exactly, and they fall on frame boundaries, so the doubles can be
    // compared with plain equality.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, double>>{{"callback", 1.75}, {"complete", 2.25}}));
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(SequenceTest, ChainedTweensStartWhereTheLastEndedAndDelaysBecomeGaps) {
    Transform* t = NewObject();
    // Both tweens are created while x is 0, yet the second must run from 1 to 3. It therefore has
    // to read its start when its turn comes, not at creation.
    auto seq = Tween::NewSequence()->Append(MoveX(t, 1, 0.5f))->Append(MoveX(t, 3, 0.5f)->SetDelay(0.25f));
    EXPECT_FLOAT_EQ(seq->Duration(), 1.25f);
    StepTime(0.75f);
    EXPECT_FLOAT_EQ(X(t), 1.0f) << "waiting out the second tween's delay";
    StepTime(0.25f);
    // Time 1.0 is halfway through the second move, 1 + (3 - 1) / 2 = 2. A start read at creation
    // would give 1.5.
    EXPECT_FLOAT_EQ(X(t), 2.0f);
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(X(t), 3.0f);
}

TEST_F(SequenceTest, RestartLoopsReplayEverything) {
    Transform* t = NewObject();
    int calls = 0, steps = 0;
    auto seq = Tween::NewSequence()
                   ->Append(MoveX(t, 1, 0.5f))
                   ->AppendCallback([&] { ++calls; })
                   ->SetLoops(3)
                   ->OnStepComplete([&] { ++steps; });
    // One loop lasts 0.5, so this lands 0.125 into the second, and x is 0.125 / 0.5 = 0.25. The
    // callback at the end of the first loop has fired once.
    StepTime(0.625f);
    EXPECT_FLOAT_EQ(X(t), 0.25f);
    EXPECT_EQ(calls, 1);
    // This single advance passes the end of the second and third loops; neither callback may be
    // lost or doubled.
    StepTime(1.0f);
    EXPECT_FLOAT_EQ(X(t), 1.0f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(SequenceTest, YoyoLoopsPlayBackAndFireCallbacksOnTheWay) {
    Transform* t = NewObject();
    int atStart = 0, atEnd = 0;
    Tween::NewSequence()
        ->PrependCallback([&] { ++atStart; })
        ->Append(MoveX(t, 1, 0.5f))
        ->AppendCallback([&] { ++atEnd; })
        ->SetLoops(2, LoopType::Yoyo);
    // The way out takes 0.5, so the timeline is halfway back. The callback at time 0 fired on
    // leaving, and fires again only when the way back reaches it.
    StepTime(0.75f);
    EXPECT_FLOAT_EQ(X(t), 0.5f);
    EXPECT_EQ(atStart, 1);
    EXPECT_EQ(atEnd, 1) << "the turn does not fire the end callback twice";
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(X(t), 0.0f);
    EXPECT_EQ(atStart, 2);
    EXPECT_EQ(atEnd, 1);
}

TEST_F(SequenceTest, NestedSequencesAndPrepend) {
    Transform* t = NewObject();
    // The inner sequence lasts 0.5 and the prepended move 0.25. One pass of the outer is then: y
    // rises until 0.25, x rises until 0.5, x falls until 0.75.
    auto inner = Tween::NewSequence()->Append(MoveX(t, 1, 0.25f))->Append(MoveX(t, 0, 0.25f));
    auto outer = Tween::NewSequence()
                     ->Append(inner)
                     ->Prepend(Tween::DOLocalMoveY(t, 1, 0.25f)->SetEase(Ease::Linear))
                     ->SetLoops(2);
    // With false the loops are left out: one pass is 0.75, both together 1.5.
    EXPECT_FLOAT_EQ(outer->Duration(false), 0.75f);
    EXPECT_TRUE(inner->IsInSequence());
    struct Expect {
        float time, x, y;
    };
    // The second half repeats the first 0.75 later. At 0.875 y is 0.5 again, which shows that the
    // restart took it back to 0 first.
    const std::vector<Expect> timeline{{0.125f, 0, 0.5f}, {0.25f, 0, 1}, {0.5f, 1, 1},  {0.625f, 0.5f, 1},
                                       {0.875f, 0, 0.5f}, {1.0f, 0, 1},  {1.25f, 1, 1}, {1.5f, 0, 1}};
    float now = 0;
    for (const auto& e : timeline) {
        // The table holds absolute times but StepTime takes a span, so only the difference is
        // advanced.
        StepTime(e.time - now);
        now = e.time;
        EXPECT_FLOAT_EQ(t->localPosition().x, e.x) << "at " << e.time;
        EXPECT_FLOAT_EQ(t->localPosition().y, e.y) << "at " << e.time;
    }
    EXPECT_FALSE(outer->IsActive());
}

TEST_F(SequenceTest, EaseAppliesToTheWholeTimeline) {
    Transform* t = NewObject();
    Tween::NewSequence()->Append(MoveX(t, 1, 1.0f))->SetEase(Ease::InQuad);
    // The sequence's ease bends time itself: halfway, InQuad puts the timeline at 0.5^2 = 0.25,
    // and the linear tween inside shows that value.
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(X(t), 0.25f);
}

TEST_F(SequenceTest, DiesWithTheTargetOfAnyTweenInIt) {
    auto* obj = SceneObject::Create("doomed");
    Transform* t = obj->transform();
    Transform* u = NewObject();
    int callbacks = 0, kills = 0;
    auto seq = Tween::NewSequence()
                   ->Append(MoveX(u, 1, 0.5f))
                   ->Append(Tween::DOScale(t, 2.0f, 0.5f))
                   ->AppendCallback([&] { ++callbacks; })
                   ->OnKill([&] { ++kills; });
    Step(1);
    // The scale tween on t starts only at 0.5, yet it already counts after one frame.
    EXPECT_TRUE(TweenManager::IsTweening(t)) << "a sequence counts for the targets of its tweens";
    EXPECT_TRUE(TweenManager::IsTweening(u));
    Destroy(obj);
    Step(2);
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(TweenManager::IsTweening(u));
    // Read after the sequence has died, so the test does not depend on how far u got before that.
    // The next second would be enough to finish the move if anything still drove it.
    float stopped = X(u);
    StepTime(1.0f);
    EXPECT_FLOAT_EQ(X(u), stopped);
    EXPECT_EQ(callbacks, 0);

    auto other = Tween::NewSequence()->Append(MoveX(u, 5, 1.0f));
    // Killing by target takes the whole sequence down and counts it once; the tween inside is not
    // counted separately.
    EXPECT_EQ(TweenManager::Kill(u), 1);
    EXPECT_FALSE(other->IsActive());
}

TEST_F(SequenceTest, CompleteJumpsToTheEndWithOrWithoutCallbacks) {
    Transform* a = NewObject();
    Transform* b = NewObject();
    int quiet = 0, loud = 0, done = 0;
    auto s1 = Tween::NewSequence()
                  ->Append(MoveX(a, 1, 0.5f))
                  ->AppendCallback([&] { ++quiet; })
                  ->Append(MoveX(a, 5, 0.5f))
                  ->OnComplete([&] { ++done; });
    auto s2 = Tween::NewSequence()
                  ->Append(MoveX(b, 1, 0.5f))
                  ->AppendCallback([&] { ++loud; })
                  ->Append(MoveX(b, 5, 0.5f));
    // No frame has run yet, so completing must also play through both moves of a sequence that
    // never started. The flag governs only callbacks on the timeline; OnComplete fires without it
    // too.
    s1->Complete();
    s2->Complete(true);
    EXPECT_FLOAT_EQ(X(a), 5.0f);
    EXPECT_FLOAT_EQ(X(b), 5.0f);
    EXPECT_EQ(quiet, 0);
    EXPECT_EQ(loud, 1);
    EXPECT_EQ(done, 1);
}

TEST_F(SequenceTest, RewindAndRestartAKeptSequence) {
    Transform* t = NewObject();
    auto seq =
        Tween::NewSequence()->Append(MoveX(t, 1, 0.25f))->Append(MoveX(t, 3, 0.25f))->SetAutoKill(false);
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(X(t), 3.0f);
    // The second tween started from 1 and the first from 0. Both write the same x, so the first
    // must be written last on the way back.
    seq->Rewind();
    EXPECT_FLOAT_EQ(X(t), 0.0f) << "the first tween's start value wins";
    seq->Restart();
    // 0.375 is halfway through the second tween, from 1 to 3, hence 2.
    StepTime(0.375f);
    EXPECT_FLOAT_EQ(X(t), 2.0f);
    seq->Goto(0.125f);
    EXPECT_FLOAT_EQ(X(t), 0.5f);
}

TEST_F(SequenceTest, RejectsChangesOnceStartedAndBadNesting) {
    Transform* t = NewObject();
    ::Test::LogCapture log;
    auto started = Tween::NewSequence()->Append(MoveX(t, 1, 0.5f));
    Step(1);
    // A refused Append still returns a handle that the next call can be chained to. Neither call
    // may lengthen the sequence.
    started->Append(MoveX(t, 2, 0.5f))->AppendInterval(1.0f);
    EXPECT_FLOAT_EQ(started->Duration(), 0.5f);
    EXPECT_TRUE(log.Contains("cannot change once it has started"));

    auto s1 = Tween::NewSequence();
    auto s2 = Tween::NewSequence();
    auto shared = Tween::DOScale(t, 2.0f, 0.5f);
    s1->Append(shared);
    s2->Append(shared);
    EXPECT_TRUE(log.Contains("in a sequence already"));
    s1->Append(s1);
    EXPECT_TRUE(log.Contains("the sequence itself"));
    auto dead = Tween::DOScale(t, 1.0f, 0.5f);
    dead->Kill();
    s2->Append(dead);
    EXPECT_TRUE(log.Contains("a killed tween"));
    // Both the shared and the killed tween were refused, so nothing was added.
    EXPECT_FLOAT_EQ(s2->Duration(), 0.0f);

    // A nested tween is driven by its sequence alone.
    shared->Kill();
    shared->Pause();
    EXPECT_TRUE(shared->IsActive());
    s1->Kill();
    EXPECT_FALSE(shared->IsActive());
}

TEST_F(SequenceTest, ACallbackMayKillItsOwnSequenceMidStep) {
    Transform* t = NewObject();
    Transform* u = NewObject();
    int after = 0;
    // Declared ahead of the chain because the callback captures it by reference. By the time the
    // callback runs, the assignment below is done.
    std::shared_ptr<Sequence> seq;
    // Everything lies inside one frame, so the kill lands in the middle of the walk.
    seq = Tween::NewSequence()
              ->Append(MoveX(t, 1, 0.01f))
              ->AppendCallback([&] { seq->Kill(); })
              ->Append(MoveX(u, 1, 0.01f))
              ->AppendCallback([&] { ++after; });
    Step(2);
    EXPECT_FALSE(seq->IsActive());
    // The move before the callback has reached its end value; the move and callback after it were
    // not touched.
    EXPECT_FLOAT_EQ(X(t), 1.0f);
    EXPECT_FLOAT_EQ(X(u), 0.0f);
    EXPECT_EQ(after, 0);
}

TEST_F(SequenceTest, CallbacksOnlyFireOnce) {
    int n = 0;
    // Both callbacks sit at time 0 in a sequence of no length. Each fires once, and the later
    // frames must not fire them again.
    Tween::NewSequence()->AppendCallback([&] { ++n; })->InsertCallback(0.0f, [&] { ++n; });
    Step(3);
    EXPECT_EQ(n, 2);
}

TEST_F(SequenceTest, PauseAllHoldsSequencesAndTheirTweens) {
    Transform* t = NewObject();
    Tween::NewSequence()->Append(MoveX(t, 1, 1.0f));
    StepTime(0.25f);
    // Only the sequence is counted, not the tween it drives. The same holds for PlayAll below.
    EXPECT_EQ(TweenManager::PauseAll(), 1);
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(X(t), 0.25f);
    EXPECT_EQ(TweenManager::PlayAll(), 1);
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(X(t), 0.5f);
}

}  // namespace
