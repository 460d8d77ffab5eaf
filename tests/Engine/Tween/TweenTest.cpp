/*
 * Covers single tweens from end to end: the shortcuts for transforms, colours and paths, generic
 * getter and setter tweens, timing, loops, control calls, and lifetime. A test creates objects and
 * tweens, advances frames through the fixture, and reads back the animated values or the order of
 * callbacks. Tweens start on their own and are driven by the manager that lives with the App, so
 * handles are needed only to control or query them. Several tests count frames and rely on the
 * fixture's step of 1/8 s; the path test sets a finer one. The later tests deal with targets,
 * callbacks and Apps that vanish or misbehave while tweens are active.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "TweenTestSupport.h"

using namespace Engine;
using TweenTests::Tint;

namespace {

class TweenBasics : public TweenTests::TweenTest {};

// Compares by distance, strictly below eps, because interpolated vectors carry float error.
bool Near(Vector3 a, Vector3 b, float eps = 1e-4f) {
    return Vector3::Distance(a, b) < eps;
}

TEST_F(TweenBasics, ShortcutsReachHalfwayAndTheEnd) {
    // make starts the tween and probe reads the one number to check, so position, scale and
    // rotation shortcuts can share a loop. A probe may also read an axis the tween must leave
    // alone, as in the row for y under DOScaleX.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Tweener>(Transform*)> make;
        std::function<float(Transform*)> probe;
        float half, end;
    };
    // Every object sits under a parent at x = 10, so world and local values differ.
    const std::vector<Case> cases{
        {"DOMove",
         [](Transform* t) {
             return Tween::DOMove(t, {14, 0, 0}, 1);
         },
         [](Transform* t) { return t->position().x; }, 12, 14},
        {"DOMoveY", [](Transform* t) { return Tween::DOMoveY(t, 4, 1); },
         [](Transform* t) { return t->position().y; }, 2, 4},
        {"DOMoveX keeps local", [](Transform* t) { return Tween::DOMoveX(t, 14, 1); },
         [](Transform* t) { return t->localPosition().x; }, 2, 4},
        {"DOLocalMove",
         [](Transform* t) {
             return Tween::DOLocalMove(t, {4, 0, 0}, 1);
         },
         [](Transform* t) { return t->localPosition().x; }, 2, 4},
        {"DOLocalMoveZ", [](Transform* t) { return Tween::DOLocalMoveZ(t, -8, 1); },
         [](Transform* t) { return t->localPosition().z; }, -4, -8},
        {"DOScale", [](Transform* t) { return Tween::DOScale(t, 3.0f, 1); },
         [](Transform* t) { return t->localScale().z; }, 2, 3},
        {"DOScaleX", [](Transform* t) { return Tween::DOScaleX(t, 0.0f, 1); },
         [](Transform* t) { return t->localScale().x; }, 0.5f, 0},
        {"DOScaleX leaves y", [](Transform* t) { return Tween::DOScaleX(t, 0.0f, 1); },
         [](Transform* t) { return t->localScale().y; }, 1, 1},
        {"DOLocalRotate",
         [](Transform* t) {
             return Tween::DOLocalRotate(t, {0, 90, 0}, 1);
         },
         [](Transform* t) { return t->localEulerAngles().y; }, 45, 90},
        {"DORotateQuaternion",
         [](Transform* t) { return Tween::DORotateQuaternion(t, Quaternion::Euler(0, 0, 90), 1); },
         [](Transform* t) { return t->eulerAngles().z; }, 45, 90},
    };
    Transform* parent = NewObject("parent");
    // The parent is moved before the children are made, so each child starts at local 0 and world
    // 10. DOMove to 14 thus passes 12 in world space, while the row that probes local x for the
    // same target sees 2 and then 4.
    parent->setLocalPosition({10, 0, 0});
    std::vector<Transform*> objects;
    for (const auto& c : cases) {
        objects.push_back(NewObject(c.name, parent));
        c.make(objects.back())->SetEase(Ease::Linear);
    }
    // All tweens run side by side for one second, so two advances check every row at half time and
    // at the end.
    StepTime(0.5f);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(cases[i].probe(objects[i]), cases[i].half, 1e-3f) << cases[i].name;
    StepTime(0.5f);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(cases[i].probe(objects[i]), cases[i].end, 1e-3f) << cases[i].name;
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0) << "completed tweens are killed";
}

TEST_F(TweenBasics, DefaultEaseIsOutQuadAndEasesApply) {
    Transform* a = NewObject();
    Transform* b = NewObject();
    Tween::DOLocalMoveX(a, 1, 1);
    Tween::DOLocalMoveX(b, 1, 1)->SetEase(Ease::InQuad);
    StepTime(0.5f);
    // Without SetEase the curve is OutQuad, 1 - 0.5^2 = 0.75 at half time, against 0.5^2 = 0.25
    // for InQuad.
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.75f);
    EXPECT_FLOAT_EQ(b->localPosition().x, 0.25f);
}

TEST_F(TweenBasics, DelayThenStartUpdateCompleteKillInOrder) {
    Transform* t = NewObject();
    std::vector<std::string> events;
    int updates = 0;
    auto h = Tween::DOLocalMoveX(t, 1, 0.5f)
                 ->SetEase(Ease::Linear)
                 ->SetDelay(0.25f)
                 ->OnStart([&] { events.push_back("start@" + std::to_string(Time::time)); })
                 ->OnUpdate([&] { ++updates; })
                 ->OnComplete([&] { events.push_back("complete@" + std::to_string(Time::time)); })
                 ->OnKill([&] { events.push_back("kill"); });
    // One frame, 0.125 s, is still within the delay. No callback fires, but the tween already
    // counts as playing.
    Step(1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(h->IsPlaying());
    Step(1);
    ASSERT_EQ(events.size(), 1u);
    // Both sides go through std::to_string, so the text matches as long as the clock read in the
    // callback is 0.25.
    EXPECT_EQ(events[0], "start@" + std::to_string(0.25));
    Step(2);
    // Progress counts from the end of the delay: (0.5 - 0.25) / 0.5 = 0.5.
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.5f);
    Step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"start@" + std::to_string(0.25),
                                                "complete@" + std::to_string(0.75), "kill"}));
    // Updates come at 0.25, 0.375, 0.5, 0.625 and 0.75. The frame that starts the tween and the
    // one that completes it both count, while the frame spent in the delay does not.
    EXPECT_EQ(updates, 5);
    EXPECT_FALSE(h->IsActive());
    EXPECT_FLOAT_EQ(t->localPosition().x, 1.0f);
}

TEST_F(TweenBasics, LoopTypes) {
    // One loop setup with the positions it must show partway and at the end, and the number of
    // OnStepComplete calls.
    struct Case {
        LoopType type;
        int loops;
        float at0625;  // 1/8 s into the second loop
        float end;
        int steps;
    };
    // A quarter into the second loop, Restart shows 0.25, Yoyo 1 - 0.25 = 0.75, and Incremental 1
    // + 0.25 = 1.25, since each of its loops builds on the last. Yoyo ends at 1 after an odd
    // number of loops and back at 0 after an even one.
    const std::vector<Case> cases{
        {LoopType::Restart, 3, 0.25f, 1.0f, 3},
        {LoopType::Yoyo, 3, 0.75f, 1.0f, 3},
        {LoopType::Yoyo, 2, 0.75f, 0.0f, 2},
        {LoopType::Incremental, 3, 1.25f, 3.0f, 3},
    };
    std::vector<Transform*> objects;
    // Sized before the loop because the callbacks refer to the vectors and pick their element by
    // index. The index itself is captured by value, as it changes with every pass.
    std::vector<int> steps(cases.size()), completes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        objects.push_back(NewObject());
        Tween::DOLocalMoveX(objects[i], 1, 0.5f)
            ->SetEase(Ease::Linear)
            ->SetLoops(cases[i].loops, cases[i].type)
            ->OnStepComplete([&steps, i] { ++steps[i]; })
            ->OnComplete([&completes, i] { ++completes[i]; });
    }
    StepTime(0.625f);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_FLOAT_EQ(objects[i]->localPosition().x, cases[i].at0625) << "case " << i;
    // Reaches 2.125 s, past the 1.5 s of the longest case, so an extra step or completion would
    // show up in the counts.
    StepTime(1.5f);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FLOAT_EQ(objects[i]->localPosition().x, cases[i].end) << "case " << i;
        EXPECT_EQ(steps[i], cases[i].steps) << "case " << i;
        EXPECT_EQ(completes[i], 1) << "case " << i;
    }
}

TEST_F(TweenBasics, InfiniteLoopsRunUntilKilled) {
    Transform* t = NewObject();
    int steps = 0, completes = 0;
    auto h = Tween::DOScale(t, 2.0f, 0.5f)
                 ->SetLoops(-1, LoopType::Yoyo)
                 ->OnStepComplete([&] { ++steps; })
                 ->OnComplete([&] { ++completes; });
    // 12.5 s holds 25 loops of 0.5 s. Each one reports a step, but none is the last, so OnComplete
    // stays silent.
    StepTime(12.5f);
    EXPECT_EQ(steps, 25);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(TweenManager::IsTweening(t));
    h->Complete();  // no end to jump to
    EXPECT_TRUE(h->IsPlaying());
    // A plain Kill ends the tween without completing it, which the unchanged count below confirms.
    h->Kill();
    EXPECT_FALSE(TweenManager::IsTweening(t));
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenBasics, RelativeAndFrom) {
    Transform* rel = NewObject();
    Transform* from = NewObject();
    Transform* fromRel = NewObject();
    Transform* late = NewObject();
    for (Transform* t : {rel, from, fromRel, late}) t->setLocalPosition({3, 0, 0});
    // Relative adds the value to the start, 3 + 2 = 5. From swaps the ends, so the object jumps to
    // 10 and travels back to 3. From(true) does both and starts at 3 + 10 = 13.
    Tween::DOLocalMoveX(rel, 2, 0.5f)->SetRelative();
    Tween::DOLocalMoveX(from, 10, 0.5f)->From();
    Tween::DOLocalMoveX(fromRel, 10, 0.5f)->From(true);
    // From shows its start at once, before any frame.
    EXPECT_FLOAT_EQ(from->localPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(fromRel->localPosition().x, 13.0f);
    // A relative tween reads its start when its delay is over.
    Tween::DOLocalMoveX(late, 1, 0.25f)->SetRelative()->SetDelay(0.25f);
    // Moved after the tween was made but during its delay. The end must be 100 + 1; a start read
    // at creation would give 4.
    late->setLocalPosition({100, 0, 0});
    StepTime(1.0f);
    EXPECT_FLOAT_EQ(rel->localPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(from->localPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(fromRel->localPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(late->localPosition().x, 101.0f);
}

TEST_F(TweenBasics, RotationTakesTheShortWayUnlessAskedNotTo) {
    Transform* fast = NewObject();
    Transform* beyond = NewObject();
    // From 350 to 10 the short way is 20 degrees forward through 360, so a quarter of it is 355.
    // Going back the long way would show 265 instead.
    fast->setLocalEulerAngles({0, 350, 0});
    Tween::DOLocalRotate(fast, {0, 10, 0}, 1)->SetEase(Ease::Linear);
    Tween::DOLocalRotate(beyond, {0, 720, 0}, 1, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    StepTime(0.25f);
    // Measures the angle between rotations and not Euler numbers, because 355 and -5, or 360 and
    // 0, are the same orientation.
    EXPECT_LT(Quaternion::Angle(fast->localRotation(), Quaternion::Euler(0, 355, 0)), 0.01f);
    // FastBeyond360 keeps the full 720 degrees: a quarter is 180, and half is one whole turn,
    // equal to identity.
    EXPECT_LT(Quaternion::Angle(beyond->localRotation(), Quaternion::Euler(0, 180, 0)), 0.01f);
    StepTime(0.25f);
    EXPECT_LT(Quaternion::Angle(fast->localRotation(), Quaternion::identity()), 0.01f);
    EXPECT_LT(Quaternion::Angle(beyond->localRotation(), Quaternion::identity()), 0.01f);
}

TEST_F(TweenBasics, ValuesThroughGettersAndSetters) {
    float f = 0;
    int i = 0;
    Vector2 v2{};
    Vector3 v3{1, 1, 1};
    Color c = Color::black();
    Color material{1, 1, 1, 0};
    // The getters and setters refer to locals of this test, so the locals must outlive the tweens.
    // The tweens last one second, and the advances below finish them before the test returns.
    Tween::To<float>([&] { return f; }, [&](float v) { f = v; }, 2.0f, 1)->SetEase(Ease::Linear);
    Tween::To<int>([&] { return i; }, [&](int v) { i = v; }, 10, 1)->SetEase(Ease::Linear);
    Tween::To<Vector2>([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{4, -4}, 1)
        ->SetEase(Ease::Linear);
    Tween::To<Vector3>([&] { return v3; }, [&](Vector3 v) { v3 = v; }, Vector3{1, 1, 5}, 1)
        ->SetEase(Ease::Linear);
    Tween::To<Color>([&] { return c; }, [&](Color v) { c = v; }, Color::white(), 1)->SetEase(Ease::Linear);
    // ToAlpha moves only the alpha but reads and writes the whole colour, so the setter must
    // receive the other channels unchanged.
    Tween::ToAlpha([&] { return material; }, [&](Color v) { material = v; }, 0.8f, 1)->SetEase(Ease::Linear);
    StepTime(0.25f);
    // A quarter of each range: 2 * 0.25 = 0.5 for the float, 10 * 0.25 = 2.5 for the int before
    // rounding, and 1 + 4 * 0.25 = 2 for z of the Vector3. Black and white both have alpha 1, so
    // c.a does not move.
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(i, 3) << "2.5 rounds away from zero";
    EXPECT_EQ(v2, (Vector2{1, -1}));
    EXPECT_TRUE(Near(v3, {1, 1, 2}));
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(material.a, 0.2f);
    EXPECT_FLOAT_EQ(material.r, 1.0f);
    StepTime(0.75f);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(c, Color::white());
    EXPECT_FLOAT_EQ(material.a, 0.8f);
}

TEST_F(TweenBasics, FadeAndColourOfAColourOwner) {
    auto* obj = SceneObject::Create("sprite");
    auto* tint = obj->AddComponent<Tint>();
    tint->c = Color{0.2f, 0.4f, 0.6f, 1.0f};
    Tween::DOFade(tint, 0.0f, 1)->SetEase(Ease::Linear);
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(tint->c.a, 0.5f);
    EXPECT_FLOAT_EQ(tint->c.g, 0.4f) << "a fade leaves the colour alone";
    EXPECT_TRUE(TweenManager::IsTweening(tint));
    // An object with several bases can have a different address through each of them, so the
    // lookup has to recognise the object and not just compare the pointer it was given.
    EXPECT_TRUE(TweenManager::IsTweening(static_cast<IColorOwner*>(tint))) << "same target through any base";
    // The fade is only half done. It has to go before the colour tween starts, or both would write
    // alpha in the same frames.
    EXPECT_EQ(TweenManager::Kill(static_cast<Component*>(tint)), 1);
    Tween::DOColor(tint, Color{1, 0, 0, 1}, 1)->SetEase(Ease::Linear);
    StepTime(1.0f);
    EXPECT_NEAR(tint->c.r, 1.0f, 1e-6f);
    EXPECT_NEAR(tint->c.g, 0.0f, 1e-6f);
    EXPECT_NEAR(tint->c.a, 1.0f, 1e-6f);
}

TEST_F(TweenBasics, PathsAtConstantSpeed) {
    Transform* linear = NewObject();
    Transform* curve = NewObject();
    // The path begins where the object stands, at the origin, which is not in the list. The
    // straight path is thus two legs of length 1, and a quarter of the time covers 0.5 of its
    // length of 2.
    Tween::DOLocalPath(linear, {{1, 0, 0}, {1, 1, 0}}, 1)->SetEase(Ease::Linear);
    Tween::DOLocalPath(curve, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1, PathType::CatmullRom, 10)
        ->SetEase(Ease::Linear);
    // Starts far above any real distance, so the first sample always replaces it.
    float nearestCorner = 1e9f;
    bool bulges = false;
    // 200 frames per second put the samples close enough together for one to fall near the
    // waypoint. Coarse frames could step over it and fail the 0.02 limit although the curve is
    // right.
    platform().setFixedDelta(1.0 / 200.0);
    for (int f = 0; f < 200; ++f) {
        Step(1);
        Vector3 p = curve->localPosition();
        nearestCorner = std::min(nearestCorner, Vector3::Distance(p, {1, 0, 0}));
        // Straight lines between these points never go beyond x = 1, so only a real curve can get
        // here.
        if (p.x > 1.05f) bulges = true;
        // Frame 49 is the fiftieth step, 0.25 s. Frame 149 is 0.75 s, or 1.5 along the path, which
        // is halfway up the second leg.
        if (f == 49) {
            EXPECT_TRUE(Near(linear->localPosition(), {0.5f, 0, 0}, 1e-3f)) << "a quarter of the length";
        }
        if (f == 149) {
            EXPECT_TRUE(Near(linear->localPosition(), {1, 0.5f, 0}, 1e-3f));
        }
    }
    EXPECT_TRUE(Near(linear->localPosition(), {1, 1, 0}));
    EXPECT_TRUE(Near(curve->localPosition(), {0, 1, 0}));
    EXPECT_LT(nearestCorner, 0.02f) << "the curve passes through every waypoint";
    EXPECT_TRUE(bulges) << "and bends between them";
}

TEST_F(TweenBasics, KillByTarget) {
    Transform* t = NewObject();
    Transform* u = NewObject();
    float value = 0;
    int uCompleted = 0;
    auto move = Tween::DOLocalMoveX(t, 1, 1);
    auto scale = Tween::DOScale(t, 2.0f, 1);
    Tween::DOLocalMoveX(u, 5, 1)->OnComplete([&] { ++uCompleted; });
    // A tween made from accessors is given a target here so that it can be found later. Any
    // address will do as the key, even that of a plain float.
    Tween::To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1)->SetTarget(&value);
    Step(1);
    // Takes both tweens of t and leaves those of u and value running.
    EXPECT_EQ(TweenManager::Kill(t), 2);
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(scale->IsActive());
    EXPECT_FALSE(TweenManager::IsTweening(t));
    EXPECT_TRUE(TweenManager::IsTweening(u));
    // With true the tween first jumps to its end and fires OnComplete, then dies.
    EXPECT_EQ(TweenManager::Kill(u, true), 1);
    EXPECT_FLOAT_EQ(u->localPosition().x, 5.0f) << "completed on the way out";
    EXPECT_EQ(uCompleted, 1);
    EXPECT_TRUE(TweenManager::IsTweening(&value));
    EXPECT_EQ(TweenManager::Kill(&value), 1);
    float before = t->localPosition().x;
    Step(3);
    // The object stays where the kill left it, partway, with no return to the start and no jump to
    // the end.
    EXPECT_FLOAT_EQ(t->localPosition().x, before);
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

TEST_F(TweenBasics, TweenDiesWithItsTarget) {
    auto* obj = SceneObject::Create("doomed");
    auto* tint = obj->AddComponent<Tint>();
    auto* other = SceneObject::Create("owner");
    auto* owner = other->AddComponent<Tint>();
    // The setter writes through raw pointers: a call after destruction would be a use after free.
    bool killed = false, completed = false;
    auto scale = Tween::DOScale(obj->transform(), 2.0f, 1)->OnKill([&] { killed = true; })->OnComplete([&] {
        completed = true;
    });
    auto fade = Tween::DOFade(tint, 0.0f, 1);
    // The accessors hold only a raw pointer, which tells the manager nothing about an owner.
    // SetLink ties the tween's life to the component, and Pause shows that the link is honoured
    // even while the tween does not run.
    auto linked =
        Tween::To<float>([owner] { return owner->c.r; }, [owner](float v) { owner->c.r = v; }, 0.0f, 1)
            ->SetLink(owner)
            ->Pause();
    Step(1);
    Destroy(obj);
    Destroy(other);
    Step(2);
    EXPECT_TRUE(killed);
    // Losing the target is a kill and not a completion: OnKill fires, OnComplete does not.
    EXPECT_FALSE(completed);
    EXPECT_FALSE(scale->IsActive());
    EXPECT_FALSE(fade->IsActive());
    EXPECT_FALSE(linked->IsActive()) << "paused tweens die with their target too";
    // The handles stay usable.
    scale->Play();
    scale->Restart();
    scale->Complete();
    scale->Kill(true);
    // None of the calls on the dead handle, Restart included, may bring the tween back into the
    // manager.
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

TEST_F(TweenBasics, PauseAllAndPlayAll) {
    Transform* a = NewObject();
    Transform* b = NewObject();
    Transform* kept = NewObject();
    Tween::DOLocalMoveX(a, 1, 1)->SetEase(Ease::Linear);
    // SetUpdate(true) puts this tween on real time, but PauseAll has to stop it all the same.
    Tween::DOLocalMoveX(b, 1, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    // With auto-kill off, a finished tween stays in the manager: active and complete, but no
    // longer playing. That is why the counts below differ.
    auto done = Tween::DOLocalMoveX(kept, 1, 0.25f)->SetAutoKill(false);
    StepTime(0.25f);
    EXPECT_TRUE(done->IsComplete());
    // Counts only the two tweens that were playing, not the completed one.
    EXPECT_EQ(TweenManager::PauseAll(), 2);
    EXPECT_EQ(TweenManager::TotalPlayingTweens(), 0);
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(b->localPosition().x, 0.25f);
    EXPECT_EQ(TweenManager::PlayAll(), 2) << "a completed tween is not played again";
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(b->localPosition().x, 0.5f);
    EXPECT_TRUE(done->IsComplete());
    // Kills every tween the manager still holds, so the kept, completed one makes three.
    EXPECT_EQ(TweenManager::KillAll(), 3);
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

TEST_F(TweenBasics, IgnoreTimeScale) {
    Transform* scaled = NewObject();
    Transform* real = NewObject();
    int delayed = 0;
    Tween::DOLocalMoveX(scaled, 1, 1)->SetEase(Ease::Linear);
    Tween::DOLocalMoveX(real, 1, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    Tween::DelayedCall(0.5f, [&] { ++delayed; });
    Time::timeScale = 0.0f;
    // StepTime advances real time. With a scale of 0 the game clock stands still, so only the
    // tween on real time and the delayed call move on.
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(scaled->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(real->localPosition().x, 0.5f);
    EXPECT_EQ(delayed, 1) << "delayed calls run on real time by default";
    Time::timeScale = 0.5f;
    StepTime(0.5f);
    // Half a second at half speed adds 0.25 to the scaled tween, which had not moved before. The
    // other one finishes its full second.
    EXPECT_FLOAT_EQ(scaled->localPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(real->localPosition().x, 1.0f);
}

TEST_F(TweenBasics, KeptTweenRestartsRewindsCompletesAndJumps) {
    Transform* t = NewObject();
    int starts = 0, completes = 0;
    auto h = Tween::DOLocalMoveX(t, 1, 0.5f)
                 ->SetEase(Ease::Linear)
                 ->SetAutoKill(false)
                 ->SetDelay(0.25f)
                 ->OnStart([&] { ++starts; })
                 ->OnComplete([&] { ++completes; });
    // 0.25 of delay plus 0.5 of motion, so the tween ends in exactly this advance. It stays active
    // because auto-kill is off, yet IsTweening no longer reports its target.
    StepTime(0.75f);
    EXPECT_TRUE(h->IsComplete());
    EXPECT_TRUE(h->IsActive());
    EXPECT_FALSE(TweenManager::IsTweening(t));
    h->Rewind();
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
    StepTime(0.5f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f) << "a rewound tween waits";
    h->Restart();
    StepTime(0.5f);  // the delay again, then a quarter of the way
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.5f);
    // Restart begins the life of the tween again, so OnStart fires a second time.
    EXPECT_EQ(starts, 2);
    // Without the delay the same quarter second is all motion and reaches 0.25 / 0.5 = 0.5.
    h->Restart(false);
    StepTime(0.25f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.5f);
    h->Complete();
    EXPECT_FLOAT_EQ(t->localPosition().x, 1.0f);
    // One completion came from the first run and one from the explicit call just above; the run
    // cut short by Restart adds none.
    EXPECT_EQ(completes, 2);
    // The position excludes the delay: 0.125 / 0.5 = 0.25. Goto leaves the tween paused unless its
    // second argument asks it to play, as the next call does.
    h->Goto(0.125f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.25f);
    EXPECT_FALSE(h->IsPlaying());
    EXPECT_FLOAT_EQ(h->Elapsed(), 0.125f);
    h->Goto(0.25f, true);
    StepTime(0.125f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.75f);
    h->Kill();
    EXPECT_FALSE(h->IsActive());
}

TEST_F(TweenBasics, CallbacksMayKillRestartAndThrow) {
    Transform* a = NewObject();
    Transform* b = NewObject();
    Transform* c = NewObject();
    // Declared on its own first, because the callback refers to the variable that its own creation
    // fills.
    std::shared_ptr<Tweener> selfKill;
    selfKill = Tween::DOLocalMoveX(a, 1, 1)->SetEase(Ease::Linear)->OnUpdate([&] {
        // x grows by 0.125 per frame and meets the limit exactly on the second one. The value is
        // written before OnUpdate runs, so the object stays at 0.25 after the kill.
        if (a->localPosition().x >= 0.25f) selfKill->Kill();
    });
    int rounds = 0;
    auto again = Tween::DOLocalMoveX(b, 1, 0.25f)->SetAutoKill(false);
    // Captures a raw pointer, since a shared one stored in the tween's own callback would keep the
    // tween alive in a cycle. The local handle keeps it valid for as long as the test runs.
    again->OnComplete([&rounds, h = again.get()] {
        // The first two completions restart the tween from inside its own callback and the third
        // lets it rest. Three rounds of 0.25 s fit into the one second below.
        if (++rounds < 3) h->Restart();
    });
    ::Test::LogCapture log;
    Log::SetConsoleLevel(LogLevel::Off);  // the failures below are expected
    // Throws on every update, and still the tween must reach its end and leave the other tweens of
    // the same frame alone.
    Tween::DOLocalMoveX(c, 1, 0.5f)->SetEase(Ease::Linear)->OnUpdate([] {
        throw std::runtime_error("boom");
    });
    StepTime(1.0f);
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.25f);
    EXPECT_EQ(rounds, 3);
    EXPECT_FLOAT_EQ(c->localPosition().x, 1.0f) << "a throwing callback ends that call only";
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(TweenBasics, HandlesNeitherDangleNorLeak) {
    Transform* t = NewObject();
    std::weak_ptr<Tween> weak;
    {
        auto h = Tween::DOLocalMoveX(t, 1, 0.25f);
        // The callback holds the tween's own handle: a cycle until the tween is done.
        h->OnComplete([h] { EXPECT_TRUE(h->IsComplete()); });
        // A weak handle watches the tween without keeping it alive. Once the block ends, only the
        // manager and the callback's own copy hold it.
        weak = h;
    }
    StepTime(0.5f);
    // Expiry proves that a finished tween lets go of its callbacks; otherwise the captured handle
    // would keep it alive for good.
    EXPECT_TRUE(weak.expired());

    auto kept = Tween::DOLocalMoveX(t, 5, 10);
    // Has to come last, because nothing after it can run a frame. The tween still had most of its
    // 10 s to go, so it is the end of the App that makes it inactive.
    app_.reset();  // the manager goes with the App
    EXPECT_FALSE(kept->IsActive());
    kept->Play();
    kept->Kill(true);
    auto orphan = Tween::To<float>([] { return 0.0f; }, [](float) {}, 1.0f, 1);
    EXPECT_FALSE(orphan->IsActive()) << "without an App a tween cannot play";
}

TEST_F(TweenBasics, MissingTargetOrAccessorGivesADeadTween) {
    // The factories return a handle even when they cannot build a working tween, so callers can
    // chain calls without a null check and ask IsActive instead.
    auto noTarget = Tween::DOScale(nullptr, 1.0f, 1);
    auto noSetter = Tween::To<float>([] { return 0.0f; }, nullptr, 1.0f, 1);
    // The frames show that the manager can run with such tweens around and does not call the null
    // setter.
    Step(2);
    EXPECT_FALSE(noTarget->IsActive());
    EXPECT_FALSE(noSetter->IsActive());
}

}  // namespace
