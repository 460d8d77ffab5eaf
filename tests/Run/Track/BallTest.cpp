/*
 * Tests the ball alone: the shape and timing of a hop, the judgement at its end, death by decoy or
 * by falling, and the looks of the plain ball and the kid. A test makes a ball and a tile, calls
 * JumpTo and runs frames until the hop has ended; JumpTo takes the flight time from the distance
 * and the speed, so the tile's z sets the length of the hop. Judgements are 0 perfect, 1 cool and
 * 2 miss. JumpTo does nothing during a hop or while IsPlay is false, so each hop has to end before
 * the next is asked for.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Anim/Animator.h"
#include "Engine/Render/Shader.h"
#include "Run/Ball.h"
#include "Run/EffectManager.h"
#include "TrackTestSupport.h"

using Engine::Vector3;
using tracktest::EventCounter;
using tracktest::ScriptedRandom;
using tracktest::TrackTest;

namespace {

// At 120 BPM a beat is 0.5 s and the ball covers 3.5 units a beat (7 a second).
constexpr float kBeat = 0.5f;
constexpr float kVz = 7.0f;

}  // namespace

class BallTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        gm->IsPlay = true;
        gm->track.GameSpeed = kVz;
        // These hops land on loose tiles, not on a track: keep the run at its first tile so no
        // landing counts as the last one (which would finish the run and fly the ball off).
        landing.Set([this](Block*, int) { gm->jumpIndex = -1; });
        // The ball is judged alone here: the run's own reaction to a death (pausing it 0.3 s
        // later) would stop the following hops.
        GameSceneBus::RemoveCallback(GameSceneEvent::Death, Engine::Ref<Engine::Component>(gm));
    }
    // Hops the ball from z 0 to a tile `dz` ahead and runs frames until the hop has ended.
    Block* HopOnto(Ball* ball, float tileX, float dz) {
        Block* tile = MakeTile({tileX, gm->track.noteInitialPos.y, dz});
        tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 0, 0, false, 0);
        ball->JumpTo(tile);
        EXPECT_TRUE(ball->isJump);
        // The extra 1/120 s leaves room for the frame that lands the ball, as the hop need not be
        // a whole number of frames long.
        StepSeconds(ball->jumpTime + 1.0 / 120.0);
        return tile;
    }
};

TEST_F(BallTest, HopShapeByLengthInBeats) {
    struct Case {
        float beats;
        float apex, stretch;
    };
    const float under = 0.999f;
    // The bounds are 1.8, 1.2 and 0.6 beats, and a hop of exactly that length belongs to the
    // higher step. Apex and stretch do not change together: passing below 1.2 alters the stretch
    // alone, and passing below 0.6 the apex alone. The "under" cases are 0.1% short (1.8 becomes
    // 1.7982), so any tolerance in HopProfile has to be finer than that.
    for (Case c : {Case{3.0f, 0.25f, 1.3f}, Case{1.8f, 0.25f, 1.3f}, Case{1.8f * under, 0.0f, 1.2f},
                   Case{1.2f, 0.0f, 1.2f}, Case{1.2f * under, 0.0f, 1.1f}, Case{0.6f, 0.0f, 1.1f},
                   Case{0.6f * under, -0.2f, 1.1f}, Case{0.1f, -0.2f, 1.1f}}) {
        SCOPED_TRACE(c.beats);
        Ball::HopShape s = Ball::HopProfile(c.beats * kBeat, kBeat);
        EXPECT_FLOAT_EQ(s.apex, c.apex);
        EXPECT_FLOAT_EQ(s.stretch, c.stretch);
    }
}

TEST_F(BallTest, HopOfExactlyOnePointEightBeatsRisesToTheTopApexAndStretches) {
    Ball* ball = MakeBall();
    // 1.8 beats = 0.9 s = 6.3 units: the division comes out a hair off 0.9 and must still count.
    Block* tile = MakeTile({0, gm->track.noteInitialPos.y, 6.3f});
    ball->JumpTo(tile);
    EXPECT_NEAR(ball->jumpTime, 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(ball->targetHeight, 0.25f);
    const float start = ball->defaultHeight;
    EXPECT_FLOAT_EQ(start, gm->track.noteInitialPos.y + GameManager::ballHigh);

    // The arc is nearly flat at its top, so being a frame off hardly shows in y and 0.002 is
    // enough. In z the ball covers 7 x 0.45 = 3.15 units, and 0.06 allows for about 1/120 s of
    // travel.
    StepSeconds(0.45);  // half the hop: the top of the arc, fully stretched
    EXPECT_NEAR(ball->transform()->localPosition().y, 0.25f, 0.002f);
    EXPECT_NEAR(ball->transform()->localScale().x, 0.17f * 1.3f, 0.004f);
    EXPECT_NEAR(ball->transform()->localPosition().z, 3.15f, 0.06f);
    StepSeconds(0.45 + 1.0 / 120.0);
    EXPECT_FALSE(ball->isJump);
    EXPECT_NEAR(ball->transform()->localPosition().y, start, 0.05f) << "within a frame of the arc's end";
    EXPECT_NEAR(ball->transform()->localScale().x, 0.17f, 0.004f);
}

TEST_F(BallTest, ShortHopDipsToItsLowApex) {
    Ball* ball = MakeBall();
    // 7 x 0.59 x 0.5 = 2.065 units, a hop of 0.295 s, just under the 0.6 beats where the low apex
    // begins.
    Block* tile = MakeTile({0, gm->track.noteInitialPos.y, kVz * 0.59f * kBeat});
    ball->JumpTo(tile);
    EXPECT_FLOAT_EQ(ball->targetHeight, -0.2f);
    EXPECT_FLOAT_EQ(ball->g, 2.0f * (-0.2f - ball->defaultHeight) / std::pow(ball->jumpTime / 2, 2.0f));
}

TEST_F(BallTest, LandingJudgedByDistanceFromTheTileCentre) {
    struct Case {
        float dx;
        int judgement;
    };
    // The limits differ in kind: 0.07 itself is still perfect, while 0.35 itself is already a
    // miss. The side does not matter, as the negative cases show.
    for (Case c : {Case{0.0f, 0}, Case{0.07f, 0}, Case{-0.07f, 0}, Case{0.0701f, 1}, Case{0.2f, 1},
                   Case{-0.3499f, 1}, Case{0.35f, 2}, Case{-0.35f, 2}, Case{0.6f, 2}}) {
        SCOPED_TRACE(c.dx);
        EventCounter deaths(GameSceneEvent::Death);
        Ball* ball = MakeBall(GameResources::kBallTemplate, c.dx);
        HopOnto(ball, 0.0f, 3.5f);
        EXPECT_EQ(ball->lastJudgement(), c.judgement);
        EXPECT_EQ(ball->IsAlive, c.judgement != 2);
        EXPECT_EQ(deaths.count, c.judgement == 2 ? 1 : 0);
        EXPECT_FLOAT_EQ(ball->transform()->localPosition().x, c.dx) << "the flight never steers";
        // A missed ball goes on falling after its landing, so it is removed before the next case
        // makes its own.
        Engine::Destroy(ball->gameObject());
    }
}

TEST_F(BallTest, ColourChangeTileAndAutoPlayAcceptAnyDistance) {
    EventCounter deaths(GameSceneEvent::Death);
    // Half a unit off would be a miss on a plain tile. The colour change flag passed to InitBlock
    // turns it into a cool landing, not a perfect one.
    Ball* ball = MakeBall(GameResources::kBallTemplate, 0.5f);
    Block* wide = MakeTile({0, gm->track.noteInitialPos.y, 3.5f}, GameResources::kLongBlockTemplate);
    wide->InitBlock(NoteType::Normal, GameManager::ColorType::Red, 0, 0, true, 0);
    ball->JumpTo(wide);
    StepSeconds(0.5 + 1.0 / 120.0);
    EXPECT_EQ(ball->lastJudgement(), 1);
    EXPECT_TRUE(ball->IsAlive);

    gm->isAutoPlay = true;
    // Puts the ball 1.5 units to the side of the next tile but keeps the z it really landed at.
    // That z may not be exactly 3.5, which is why the wait below uses the ball's own jumpTime.
    ball->transform()->setLocalPosition({0.9f, ball->defaultHeight, ball->transform()->localPosition().z});
    Block* tile = MakeTile({-0.6f, gm->track.noteInitialPos.y, 7.0f});
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Red, 0, 0, false, 2);
    ball->JumpTo(tile);
    StepSeconds(ball->jumpTime + 1.0 / 120.0);
    EXPECT_EQ(ball->lastJudgement(), 1);
    EXPECT_TRUE(ball->IsAlive);
    EXPECT_EQ(deaths.count, 0);
}

TEST_F(BallTest, DecoyLandingBurstsAtOnceAndAFallBurstsLater) {
    struct Case {
        float ballX;
        bool onDecoy;
    };
    // Both balls miss the tile at -0.6. The one at 0.55 is 0.05 from the decoy at 0.6 and bursts
    // on it; the one at 0.1 is 0.5 away, hits nothing and falls.
    for (Case c : {Case{0.55f, true}, Case{0.1f, false}}) {
        SCOPED_TRACE(c.ballX);
        EventCounter deaths(GameSceneEvent::Death);
        Ball* ball = MakeBall(GameResources::kBallTemplate, c.ballX);
        Block* tile = MakeTile({-0.6f, gm->track.noteInitialPos.y, 3.5f});
        tile->InitBlock(NoteType::Normal, GameManager::ColorType::Red, 0, 0, false, 1);
        tile->brokenPosX = 0.6f;
        ball->JumpTo(tile);
        StepSeconds(0.5 + 1.0 / 120.0);
        EXPECT_EQ(deaths.count, 1) << "Death is posted at the landing either way";
        EXPECT_FALSE(ball->IsAlive);
        EffectManager* fx = EffectManager::Instance();
        if (c.onDecoy) {
            EXPECT_FALSE(ball->gameObject()->activeSelf());
            EXPECT_FALSE(ball->isJump);
            ASSERT_TRUE(fx->kidDeathEffect);
            EXPECT_TRUE(fx->kidDeathEffect->isPlaying());
        } else {
            EXPECT_TRUE(ball->gameObject()->activeSelf());
            const float yAtLanding = ball->transform()->localPosition().y;
            // The fall lasts about 0.3 s: the ball is still there after 0.25 s and gone after 0.31
            // s. The burst then has to appear at the height the ball fell to, not at track height.
            StepSeconds(0.25);
            EXPECT_TRUE(ball->gameObject()->activeSelf()) << "still falling";
            EXPECT_LT(ball->transform()->localPosition().y, yAtLanding);
            StepSeconds(0.06);
            EXPECT_FALSE(ball->gameObject()->activeSelf());
            EXPECT_FALSE(ball->isJump);
            ASSERT_TRUE(fx->kidDeathEffect);
            EXPECT_TRUE(fx->kidDeathEffect->isPlaying());
            EXPECT_NEAR(fx->kidDeathEffect->transform()->position().y, ball->transform()->position().y,
                        1e-4f);
        }
        // The end of the fall must not post Death a second time.
        EXPECT_EQ(deaths.count, 1);
        // The EffectManager and its effect outlive the case. Without the clear, the next case
        // could find the effect still playing from this one.
        fx->kidDeathEffect->Stop(true, Engine::ParticleSystem::StopBehavior::StopEmittingAndClear);
    }
}

TEST_F(BallTest, TwoDecoysMeanAnyMissIsOnADecoy) {
    Ball* ball = MakeBall(GameResources::kBallTemplate, -0.6f);
    Block* tile = MakeTile({0.6f, gm->track.noteInitialPos.y, 3.5f});
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Red, 0, 0, false, 2);
    // The ball is 0.6 from this decoy, farther than the 0.5 that let a ball fall when there was
    // one decoy. With two decoys the distance is not what decides: the tile and the decoys fill
    // the places at -0.6, 0 and 0.6, so a miss bursts at once.
    tile->brokenPosX = 0.0f;
    ball->JumpTo(tile);
    StepSeconds(0.5 + 1.0 / 120.0);
    EXPECT_FALSE(ball->gameObject()->activeSelf());
}

TEST_F(BallTest, JumpToIsIgnoredDuringAHopAndWhileNotPlaying) {
    Ball* ball = MakeBall();
    Block* first = MakeTile({0, gm->track.noteInitialPos.y, 7.0f});
    Block* second = MakeTile({0, gm->track.noteInitialPos.y, 3.5f});
    // Seven units take 1 s, so after five frames the ball is still in the air when the second
    // JumpTo comes.
    ball->JumpTo(first);
    Step(5);
    const float jt = ball->jumpTime, pass = ball->passTime;
    ball->JumpTo(second);
    EXPECT_EQ(ball->target.get(), first);
    EXPECT_FLOAT_EQ(ball->jumpTime, jt);
    EXPECT_FLOAT_EQ(ball->passTime, pass);

    // Paused: the flight freezes where it is and resumes from there.
    gm->IsPlay = false;
    const Vector3 at = ball->transform()->localPosition();
    Step(30);
    EXPECT_EQ(ball->transform()->localPosition(), at);
    EXPECT_FLOAT_EQ(ball->passTime, pass);
    gm->IsPlay = true;
    Step(1);
    EXPECT_GT(ball->passTime, pass);

    // A fresh ball that is not in a hop, so the pause is the one thing left that can turn the call
    // down.
    Ball* idle = MakeBall();
    gm->IsPlay = false;
    idle->JumpTo(second);
    EXPECT_FALSE(idle->isJump);
}

TEST_F(BallTest, PlainBallSpinsByTempoEveryFrame) {
    Ball* ball = MakeBall();
    gm->songSpeed = 2.0f;
    // Init runs again after the tempo change, since the ball takes its speed from GameSpeed x
    // songSpeed there: 7 x 2 = 14. The tile is then 1 s away and the ten frames stay inside one
    // hop.
    ball->Init(gm->track.GameSpeed, 1001);
    EXPECT_FLOAT_EQ(ball->vz, 14.0f);
    Block* tile = MakeTile({0, gm->track.noteInitialPos.y, 14.0f});
    ball->JumpTo(tile);
    Step(10);
    // -2 x 120 / 128 x 2 = -3.75 degrees a frame about the ball's own x axis.
    Engine::Quaternion expect = Engine::Quaternion::Euler(-37.5f, 0, 0);
    EXPECT_NEAR(Engine::Quaternion::Angle(ball->transform()->localRotation(), expect), 0.0f, 0.05f);
}

TEST_F(BallTest, KidShowsItsExtrasOnlyFor1009) {
    Ball* kid = MakeBall(GameResources::kKidTemplate);
    auto shown = [&](const char* path) { return kid->transform()->Find(path)->gameObject()->activeSelf(); };
    // The same kid goes through all the ids, so Init has to hide the extras as well as show them;
    // the second 1009 checks that they come back after being hidden.
    for (int id : {1009, 1008, 1012, 1009, 1001}) {
        SCOPED_TRACE(id);
        kid->Init(gm->track.GameSpeed, id);
        for (const char* p : {"man/Bip001/man_bag", "man/man_glasses", "man/man_earphone"})
            EXPECT_EQ(shown(p), id == 1009) << p;
        EXPECT_TRUE(shown("man/Bip001/skin_man"));
        EXPECT_EQ(kid->currentAnimation(), "idle");
        // The absolute value accepts both -180 and 180, which are the same turn.
        EXPECT_NEAR(std::fabs(kid->transform()->Find("man")->localEulerAngles().y), 180.0f, 0.01f);
    }
}

TEST_F(BallTest, KidPlaysJumpsForLongHopsAndAlternatesRunsForShortOnes) {
    ScriptedRandom random;
    // Fixes the draw for the range 1, 4 at 3, which makes the jump animation "jump3". Without it
    // the name would change with the random source.
    random.Queue(1, 4, {3});
    Ball* kid = MakeBall(GameResources::kKidTemplate);
    ASSERT_TRUE(kid->animator);

    Block* far = MakeTile({0, gm->track.noteInitialPos.y, 7.0f});  // 1 s
    kid->JumpTo(far);
    EXPECT_EQ(kid->currentAnimation(), "jump3");
    EXPECT_EQ(kid->animator->currentState(), "jump3");
    // The animation's speed follows the hop's length: 1 for this hop of 1 s and 2 for the 0.5 s
    // runs below.
    EXPECT_FLOAT_EQ(kid->animator->speed, 1.0f / kid->jumpTime);
    EXPECT_NEAR(kid->transform()->Find("man")->localEulerAngles().y, 0.0f, 0.01f) << "faces down the track";
    StepSeconds(1.0 + 1.0 / 120.0);

    const char* expected[] = {"runR", "runL", "runR"};
    // Taken from where the kid really landed, and read again after each hop. Adding 3.5 to the
    // planned places instead would let small landing errors change the length of the next hop.
    float z = kid->transform()->localPosition().z;
    for (const char* name : expected) {
        z += 3.5f;  // 0.5 s: not a jump
        Block* tile = MakeTile({0, gm->track.noteInitialPos.y, z});
        kid->JumpTo(tile);
        EXPECT_EQ(kid->currentAnimation(), name);
        EXPECT_NEAR(kid->animationSpeed(), 1.0f / kid->jumpTime, 1e-4f);
        StepSeconds(kid->jumpTime + 1.0 / 120.0);
        z = kid->transform()->localPosition().z;
    }
}

TEST_F(BallTest, ColoursFeverTailsResurrectAndFinish) {
    Ball* ball = MakeBall();
    auto tex = GameResources::Shared()->ballColors[3].colorsGroup2[2];
    ball->ChangeBallColor(tex);
    ball->ChangeBallEmissionColor(Engine::Color{0.4f, 0.1f, 0.2f, 1});
    EXPECT_EQ(ball->material->mainTexture(), tex);
    EXPECT_FLOAT_EQ(ball->material->GetColor("_EmissionColor").r, 0.4f);

    ASSERT_TRUE(ball->ballNormalTail && ball->ballFeverTail);
    ball->BallPlayFever(true);
    // The two tails take turns: starting one has to stop the other from emitting, in both
    // directions.
    EXPECT_TRUE(ball->ballFeverTail->isPlaying());
    EXPECT_FALSE(ball->ballNormalTail->isEmitting());
    ball->BallPlayFever(false);
    EXPECT_TRUE(ball->ballNormalTail->isPlaying());
    EXPECT_FALSE(ball->ballFeverTail->isEmitting());
    ball->SetNormalTailVisiable(false);
    EXPECT_FALSE(ball->ballNormalTail->gameObject()->activeSelf());
    ball->SetNormalTailVisiable(true);
    EXPECT_TRUE(ball->ballNormalTail->gameObject()->activeSelf());

    Ball* kid = MakeBall(GameResources::kKidTemplate);
    kid->ChangeBallColor(tex);
    // The kid is drawn with four materials, and a colour change has to reach each of them or its
    // parts would no longer match.
    for (auto* m : {kid->material.get(), kid->bagMaterial.get(), kid->earphoneMaterial.get(),
                    kid->glassesMaterial.get()}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mainTexture(), tex);
    }
    kid->BallPlayFever(true);  // the kid has no tails: nothing to do, nothing breaks

    kid->KidFinish();
    EXPECT_EQ(kid->currentAnimation(), "finish");
    EXPECT_TRUE(kid->kidTrailEnable);
    ASSERT_EQ(kid->kidTrails.size(), 2u);
    for (auto& t : kid->kidTrails) EXPECT_TRUE(t->activeSelf());
    EXPECT_NEAR(kid->transform()->Find("man")->localEulerAngles().y, 0.0f, 0.01f);

    // Sets up a dead, hidden kid by hand while the finish pose and trails are still on.
    // BallResurrect has to undo both: alive and visible again, idle at speed 1, trails off and
    // turned back to 180 degrees.
    kid->IsAlive = false;
    kid->gameObject()->SetActive(false);
    kid->BallResurrect();
    EXPECT_TRUE(kid->IsAlive);
    EXPECT_TRUE(kid->gameObject()->activeSelf());
    EXPECT_EQ(kid->currentAnimation(), "idle");
    EXPECT_FLOAT_EQ(kid->animationSpeed(), 1.0f);
    for (auto& t : kid->kidTrails) EXPECT_FALSE(t->activeSelf());
    EXPECT_NEAR(std::fabs(kid->transform()->Find("man")->localEulerAngles().y), 180.0f, 0.01f);
}

TEST_F(BallTest, FlightFarDownTheTrackDoesNotDrift) {
    // Late in a long song the ball is hundreds of units down the track, where a float sum of
    // per-frame steps loses a little on every frame.
    Ball* ball = MakeBall(GameResources::kBallTemplate, 0.0f);
    Engine::Transform* t = ball->transform();
    t->setLocalPosition({0.0f, t->localPosition().y, 1500.0f});
    double expected = 1500.0;
    // 80 hops of 3.5 units take the ball from 1500 to about 1780. Floats there are about 0.00012
    // apart, so the 0.002 allowed at the end is some sixteen such steps for the whole way; a
    // rounding loss on every frame would soon use that up.
    for (int hop = 0; hop < 80; ++hop) {
        const float from = t->localPosition().z;
        Block* tile = MakeTile({0.0f, gm->track.noteInitialPos.y, from + 3.5f});
        tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 0, 0, false, 0);
        ball->JumpTo(tile);
        while (ball->isJump) Step();
        // Read after the hop has ended: passTime has to keep the finished hop's time until the
        // next JumpTo. The sum is kept in double so that the yardstick itself does not drift.
        expected += static_cast<double>(ball->passTime) * kVz;
    }
    EXPECT_NEAR(t->localPosition().z, expected, 2e-3) << "the ball's travel drifted from its flight time";
}

TEST_F(BallTest, AHopFarDownTheTrackIsTimedByTheExactPlaces) {
    // At z 12000 floats are 0.001 apart, a seventh of a millisecond of travel at normal speed.
    Ball* ball = MakeBall(GameResources::kBallTemplate, 0.0f);
    // The second argument is the exact place in double, and TrackZ has to return it unchanged. The
    // z inside the vector is left at 0 and must not win over it.
    ball->PlaceOnTrack({0.0f, ball->transform()->localPosition().y, 0.0f}, 12000.0004);
    EXPECT_DOUBLE_EQ(ball->TrackZ(), 12000.0004);
    Block* tile = MakeTile({0.0f, gm->track.noteInitialPos.y, 12003.5009f});
    // Gives the tile its exact place too, as its float position cannot hold it.
    tile->trackZ = 12003.5009;
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 0, 0, false, 0);
    ball->JumpTo(tile);
    // From the exact places the hop is 12003.5009 - 12000.0004 = 3.5005 units. As floats the two
    // become about 12003.50098 and 12000.0, which gives 3.50098, some 0.0005 too long and far
    // outside the 0.00001 allowed.
    EXPECT_NEAR(static_cast<double>(ball->jumpTime) * kVz, 3.5005, 1e-5);
    while (ball->isJump) Step();
    // The tolerance is a tenth of the float spacing here, so the place after the flight has to
    // come from the double as well, not from the transform.
    EXPECT_NEAR(ball->TrackZ(), 12000.0004 + static_cast<double>(ball->passTime) * kVz, 1e-4);
}
