#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "Engine/Render/Renderer.h"

namespace Engine {

// Camera-facing particles with the usual modules: main (duration, loop, start values),
// emission (rate over time, bursts), shape, colour and size over lifetime. Simulated in Update
// from the frame time, so it runs the same headless; drawn as billboards.
//
// States: Playing (emitting until the duration ends, or forever when looping), Paused (frozen),
// Stopped (no emission; particles already out keep flying until they expire).
// A non-looping system that finishes its duration stays Playing until its last particle dies.
// Simulate(t) restarts by default and leaves the system paused at time t; Play() resumes it.
// Play, Stop, Pause, Clear and Simulate apply to particle systems on active child objects too
// unless withChildren is false.
class ParticleSystem : public Renderer {
public:
    enum class SimulationSpace { Local, World };
    enum class StopBehavior { StopEmittingAndClear, StopEmitting };
    enum class ShapeType { None, Sphere, Hemisphere, Cone, Box, Circle };

    // A constant, or a value picked at random between two constants for each particle.
    struct MinMax {
        float min = 0, max = 0;
        MinMax(float c = 0) : min(c), max(c) {}
        MinMax(float lo, float hi) : min(lo), max(hi) {}
        float constant() const { return max; }
        float Evaluate(float t01) const { return min + (max - min) * t01; }
    };
    struct ColorRange {
        Color min = Color::white(), max = Color::white();
        ColorRange(Color c = Color::white()) : min(c), max(c) {}
        ColorRange(Color lo, Color hi) : min(lo), max(hi) {}
        Color color() const { return max; }
    };
    struct Burst {
        float time = 0;
        int count = 30;
        int cycleCount = 1;  // 0: repeat until the end of the duration
        float repeatInterval = 0.01f;
    };
    struct MainModule {
        float duration = 5;
        bool loop = true;
        bool prewarm = false;
        MinMax startDelay = 0;
        MinMax startLifetime = 5;
        MinMax startSpeed = 5;
        MinMax startSize = 1;
        MinMax startRotation = 0;  // degrees, around the view axis
        ColorRange startColor;
        float gravityModifier = 0;
        SimulationSpace simulationSpace = SimulationSpace::Local;
        float simulationSpeed = 1;
        bool useUnscaledTime = false;
        bool playOnAwake = true;
        int maxParticles = 1000;
    };
    struct EmissionModule {
        bool enabled = true;
        MinMax rateOverTime = 10;
        std::vector<Burst> bursts;
        void SetBursts(std::vector<Burst> b) { bursts = std::move(b); }
    };
    struct ShapeModule {
        bool enabled = true;
        ShapeType shapeType = ShapeType::Cone;
        float angle = 25;  // cone half angle, degrees
        float radius = 1;
        Vector3 scale{1, 1, 1};  // box size
        bool randomDirection = false;
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start = Color::white(), end = Color::white();
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1, end = 1;
    };
    struct Particle {
        Vector3 position;  // in the simulation space
        Vector3 velocity;
        float startLifetime = 1;
        float remainingLifetime = 1;
        float startSize = 1;
        float rotation = 0;
        Color startColor;
        float age01() const { return startLifetime > 0 ? 1.0f - remainingLifetime / startLifetime : 1.0f; }
    };

    ParticleSystem();

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    bool useAutoRandomSeed = true;
    uint32_t randomSeed = 0;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Simulate(float t, bool withChildren = true, bool restart = true);
    // Emits at once, whatever the state.
    void Emit(int count);

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped && particles_.empty(); }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    // Has particles, or will emit more.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    Bounds bounds() const override;
    void Collect(const RenderView& view, std::vector<DrawItem>& out) override;
    void BuildGeometry(const RenderView& view, const DrawItem& item, DynamicGeometry& out) const override;

    // Advances the simulation by dt seconds (what Update does with the frame time).
    void Step(float dt);

private:
    enum class State { Stopped, Playing, Paused };
    std::vector<ParticleSystem*> Family(bool withChildren);
    void Restart();
    void Spawn(int count);
    void EmitBetween(float t0, float t1);
    void AdvanceParticles(float dt);
    float Random01() { return dist_(rng_); }
    void Reseed();
    Vector3 WorldPosition(const Particle& p) const;

    State state_ = State::Stopped;
    bool emitting_ = false;
    float time_ = 0;
    float delayLeft_ = 0;
    float emitCarry_ = 0;
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    std::uniform_real_distribution<float> dist_{0.0f, 1.0f};
};

}  // namespace Engine
