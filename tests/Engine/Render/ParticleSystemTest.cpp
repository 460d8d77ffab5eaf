// Particle system states and emission, simulated headless from the frame time.
#include <gtest/gtest.h>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/ParticleSystem.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
// Runs particle systems on the stepped time of the headless engine and checks their particle
// count, clock and state. Burst() builds a system whose only emission is one burst at time 0 of a
// cycle, so counts are exact; tests of steady emission create their own system and allow one
// particle of rounding. Settings made right after creation still count, because particles first
// appear on the next step. State calls such as Play, Stop and Pause show their effect at once,
// while emission and ageing need frames.
class ParticleSystemTest : public rhtest::EngineTest {
protected:
    // A system emitting only the given burst, long-lived particles, looping or not.
    ParticleSystem* Burst(int count, bool loop, float duration = 1.0f, float lifetime = 10.0f) {
        auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
        ps->main.loop = loop;
        ps->main.duration = duration;
        ps->main.startLifetime = lifetime;
        ps->emission.rateOverTime = 0;
        ps->emission.bursts = {{0.0f, count}};
        return ps;
    }
};
}  // namespace

TEST_F(ParticleSystemTest, PlaysOnAwakeAndEmitsItsBurstOnce) {
    ParticleSystem* ps = Burst(12, false);
    // The system plays as soon as the component is added, before the first frame.
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isEmitting());
    Step();
    EXPECT_EQ(ps->particleCount(), 12);
    StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(ParticleSystemTest, RateOverTimeEmitsPerSecond) {
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 30;
    // With lives far longer than the test none die, so the count equals the number emitted: 30 * 2
    // = 60.
    ps->main.startLifetime = 100;
    StepSeconds(2.0);
    EXPECT_NEAR(ps->particleCount(), 60, 1);
}

TEST_F(ParticleSystemTest, NonLoopingSystemStopsWhenItsLastParticleDies) {
    // Emission ends at 0.5 s and the burst dies at about 1 s. The first check at 0.75 s falls
    // between the two, the second at 1.25 s after both.
    ParticleSystem* ps = Burst(5, false, 0.5f, 1.0f);
    StepSeconds(0.75);
    // Emission is over but particles still fly: still playing.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 5);
    StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, LoopingSystemRepeatsItsBurstEveryCycle) {
    ParticleSystem* ps = Burst(4, true, 0.5f);
    StepSeconds(1.4);  // cycles start at 0, 0.5 and 1.0
    // Three cycles of 4 particles each, and a lifetime of 10 s keeps them all.
    EXPECT_EQ(ps->particleCount(), 12);
    EXPECT_TRUE(ps->isPlaying());
    // The clock restarts with each cycle: 1.4 - 2 * 0.5 = 0.4.
    EXPECT_NEAR(ps->time(), 0.4f, 0.02f);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutAndStopAndClearRemovesThem) {
    ParticleSystem* ps = Burst(8, true, 0.5f, 1.0f);
    Step();
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_FALSE(ps->isStopped());  // particles still out
    EXPECT_EQ(ps->particleCount(), 8);
    // This passes 0.5 s, where a looping system would have begun another cycle, but stays within
    // the particles' life of 1 s.
    StepSeconds(0.6);
    EXPECT_EQ(ps->particleCount(), 8);  // no new cycle's burst
    // Now the particles are past 1 s old. Only when the last has died does the system count as
    // stopped.
    StepSeconds(0.5);
    EXPECT_TRUE(ps->isStopped());

    // Playing a stopped system starts the cycle again from zero, so the burst at time 0 fires once
    // more.
    ps->Play();
    Step();
    EXPECT_EQ(ps->particleCount(), 8);
    // The first argument passes the call on to child systems. Clearing removes the particles at
    // once, so the system is stopped without another step.
    ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, PauseFreezesAndPlayResumes) {
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 20;
    ps->main.startSpeed = 1;
    ps->main.startLifetime = 100;
    StepSeconds(0.5);
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    // Count, clock and position are taken as copies, to compare with the system after half a
    // second of paused frames.
    int n = ps->particleCount();
    float t = ps->time();
    Vector3 p = ps->particles()[0].position;
    StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), n);
    EXPECT_FLOAT_EQ(ps->time(), t);
    EXPECT_EQ(ps->particles()[0].position, p);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    StepSeconds(0.5);
    // Both values grow from where they were paused, so Play after Pause carries on instead of
    // starting over.
    EXPECT_GT(ps->particleCount(), n);
    EXPECT_GT(ps->time(), t);
}

TEST_F(ParticleSystemTest, ClearKeepsThePlayingState) {
    ParticleSystem* ps = Burst(10, true, 1.0f);
    Step();
    ps->Clear();
    // Clear removes particles only. The cycle goes on, which is why the state must still be
    // playing.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, SimulateZeroResetsThenPlayRestartsTheEffect) {
    // The touch burst: reset, then play, each time the screen is touched.
    ParticleSystem* ps = Burst(6, false, 0.3f, 0.2f);
    StepSeconds(0.1);
    EXPECT_EQ(ps->particleCount(), 6);
    // Simulating zero seconds rewinds the clock to the start, drops the particles and leaves the
    // system paused. The burst at time 0 is then due again once Play is called.
    ps->Simulate(0);
    EXPECT_TRUE(ps->isPaused());
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FLOAT_EQ(ps->time(), 0);
    Step(3);
    EXPECT_EQ(ps->particleCount(), 0);  // paused until played
    ps->Play();
    Step();
    EXPECT_EQ(ps->particleCount(), 6);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, SimulateFastForwardsAndPauses) {
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 10;
    ps->main.startLifetime = 100;
    ps->emission.bursts = {{0.0f, 5}};
    ps->Simulate(1.0f);
    EXPECT_TRUE(ps->isPaused());
    EXPECT_NEAR(ps->time(), 1.0f, 1e-4f);
    // One second at 10 per second plus the burst of 5 makes 15.
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    // Restarting simulation gives the same particles again.
    Vector3 first = ps->particles()[0].velocity;
    // The call starts again from zero instead of adding a second. Equal velocities also show that
    // the random values repeat from run to run.
    ps->Simulate(1.0f);
    EXPECT_EQ(ps->particles()[0].velocity, first);
}

TEST_F(ParticleSystemTest, ParentCallsReachChildSystemsUnlessAskedNotTo) {
    ParticleSystem* parent = Burst(3, true);
    auto* childObj = SceneObject::Create("child", parent->transform());
    auto* child = childObj->AddComponent<ParticleSystem>();
    child->emission.rateOverTime = 0;
    child->emission.bursts = {{0.0f, 2}};
    Step();
    // Passing false keeps the call to this system alone. Without an argument, as below, it reaches
    // the child as well.
    parent->Stop(false);
    EXPECT_TRUE(child->isPlaying());
    parent->Stop();
    EXPECT_FALSE(child->isPlaying());
    parent->Clear();
    EXPECT_EQ(child->particleCount(), 0);
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    parent->Pause();
    EXPECT_TRUE(child->isPaused());
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
    ParticleSystem* ps = Burst(500, false);
    ps->main.maxParticles = 50;
    Step();
    EXPECT_EQ(ps->particleCount(), 50);
    // A direct Emit obeys the same limit: a full system takes no more, and no older particles are
    // removed to make room beyond it.
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 50);
}

TEST_F(ParticleSystemTest, HidingTheObjectStopsAndClearsShowingPlaysAgain) {
    ParticleSystem* ps = Burst(7, true, 1.0f);
    Step();
    ps->gameObject()->SetActive(false);
    // Hiding clears in the call itself, so no frame is stepped before these checks.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    Step();
    // Exactly one burst: the earlier 7 are gone and the cycle has begun anew.
    EXPECT_EQ(ps->particleCount(), 7);

    // The flag is read again whenever the object is shown, not just when the component is created.
    ps->main.playOnAwake = false;
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, SimulationSpaceDecidesWhetherParticlesFollowTheObject) {
    for (auto space : {ParticleSystem::SimulationSpace::Local, ParticleSystem::SimulationSpace::World}) {
        ParticleSystem* ps = Burst(1, false);
        // With no speed and no shape the particle sits exactly at the object's origin, so the
        // centre of the bounds is its position.
        ps->main.startSpeed = 0;
        ps->shape.enabled = false;
        ps->main.simulationSpace = space;
        Step();
        // The object moves after the particle is born. A local particle moves along to x = 5,
        // while a world one stays where it was emitted, at 0.
        ps->transform()->setPosition({5, 0, 0});
        Bounds b = ps->bounds();
        float expectX = space == ParticleSystem::SimulationSpace::Local ? 5.0f : 0.0f;
        EXPECT_NEAR(b.center.x, expectX, 1e-4f);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, StartValuesAndGravityShapeTheParticles) {
    ParticleSystem* ps = Burst(20, false);
    // Two values give a range, and each particle draws its size from it. The single values below
    // are the same for every particle.
    ps->main.startSize = {0.5f, 1.5f};
    ps->main.startSpeed = 2;
    ps->main.startColor = Color::red();
    ps->main.gravityModifier = 1;
    ps->shape.shapeType = ParticleSystem::ShapeType::Sphere;
    ps->shape.radius = 0.1f;
    // One step only: speed must still be 2 and positions within the radius, so particles may not
    // be moved or pulled in the frame that emits them.
    Step();
    ASSERT_EQ(ps->particleCount(), 20);
    for (const auto& p : ps->particles()) {
        EXPECT_GE(p.startSize, 0.5f);
        EXPECT_LE(p.startSize, 1.5f);
        EXPECT_EQ(p.startColor, Color::red());
        EXPECT_NEAR(p.velocity.magnitude(), 2.0f, 1e-3f);
        EXPECT_LE(p.position.magnitude(), 0.1f + 1e-4f);
    }
    float vy = ps->particles()[0].velocity.y;
    StepSeconds(0.5);
    // Half a second of gravity takes 9.81 * 0.5 = 4.905 off the upward speed. No particle dies in
    // that time, so index 0 is still the same one.
    EXPECT_NEAR(ps->particles()[0].velocity.y, vy - 9.81f * 0.5f, 0.05f);
}
