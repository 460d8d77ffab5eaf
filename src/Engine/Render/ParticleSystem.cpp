/*
 * Simulates particles on the CPU and expands them into camera-facing quads. Update scales the
 * frame time and hands it to Step, which first moves and expires the existing particles, then
 * walks the emission clock through EmitBetween, which calls Spawn. Play, Stop, Pause, Clear and
 * Simulate change the state over the systems that Family returns. Playback state, the clock, the
 * fractional emission carry and the random generator are shared between these methods, so the
 * order of random draws affects the outcome. Rendering reads the resulting particle array through
 * Collect and BuildGeometry.
 */
#include "Engine/Render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Texture.h"

namespace Engine {
namespace {
// A soft round dot, the look of a particle with no texture of its own.
std::shared_ptr<Texture> DefaultParticleTexture() {
    static std::shared_ptr<Texture> t = [] {
        const int n = 32;
        auto tex = std::make_shared<Texture>(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Samples pixel centres mapped to -1..1, so the dot is symmetric: x = 0 gives 0.5
                // / 32 * 2 - 1 = -0.96875 and x = 31 gives 0.96875.
                float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                      dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                float a = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                // The smoothstep curve flattens the falloff at the centre and the rim. Alpha is
                // zero from the unit circle outwards, so the quad's corners stay invisible.
                tex->SetPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
            }
        tex->name = "Default-Particle";
        return tex;
    }();
    return t;
}
constexpr float kMinDuration = 0.05f;
constexpr float kSimulateStep = 1.0f / 30.0f;
}  // namespace

ParticleSystem::ParticleSystem() {
    auto m = std::make_shared<Material>(Shader::Particles());
    m->name = "Default-Particle";
    m->setMainTexture(DefaultParticleTexture());
    setSharedMaterial(std::move(m));
    Reseed();
}

void ParticleSystem::Reseed() {
    // Multiplying by a large odd constant scatters neighbouring instance ids over the 32-bit
    // range, so systems created one after another start from unlike seeds.
    uint32_t seed = useAutoRandomSeed ? static_cast<uint32_t>(GetInstanceID() * 2654435761u) : randomSeed;
    rng_.seed(seed);
}

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) {
    if (!withChildren || !gameObject()) return {this};
    auto all = gameObject()->GetComponentsInChildren<ParticleSystem>();
    // The child search may not return this system, for example when its object is inactive, so it
    // is put in front to make the call still apply to it.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.insert(all.begin(), this);
    return all;
}

void ParticleSystem::Restart() {
    time_ = 0;
    emitCarry_ = 0;
    // A constant delay still consumes one random number, so switching between a constant and a
    // range does not shift the later draws.
    delayLeft_ = std::max(0.0f, main.startDelay.Evaluate(Random01()));
    emitting_ = true;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* ps : Family(withChildren)) {
        // Resuming leaves the clock, the carry and the particles as they were; a restart happens
        // from Stopped alone.
        if (ps->state_ == State::Paused) {
            ps->state_ = State::Playing;
        } else if (ps->state_ == State::Stopped) {
            ps->Restart();
            ps->state_ = State::Playing;
            // Prewarming runs one whole duration in slices of 1/30 s, about 150 steps for a
            // duration of 5. The state must already be Playing, because Step emits in no other
            // state.
            if (ps->main.prewarm && ps->main.loop) {
                float d = std::max(ps->main.duration, kMinDuration);
                for (float left = d; left > 0; left -= kSimulateStep) ps->Step(std::min(left, kSimulateStep));
            }
        }
    }
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
    for (ParticleSystem* ps : Family(withChildren)) {
        ps->emitting_ = false;
        // With StopEmitting the particles stay, and Update keeps stepping them because it returns
        // early for Paused, not for Stopped.
        ps->state_ = State::Stopped;
        if (behavior == StopBehavior::StopEmittingAndClear) ps->particles_.clear();
    }
}

void ParticleSystem::Pause(bool withChildren) {
    // A stopped system with particles still in flight is frozen as well.
    for (ParticleSystem* ps : Family(withChildren))
        if (ps->state_ == State::Playing || !ps->particles_.empty()) ps->state_ = State::Paused;
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* ps : Family(withChildren)) ps->particles_.clear();
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    for (ParticleSystem* ps : Family(withChildren)) {
        // Reseeding has to come before Restart, which draws the start delay from the generator.
        // With a fixed seed and unchanged settings, the same t then gives the same particles.
        if (restart) {
            ps->particles_.clear();
            ps->Reseed();
            ps->Restart();
        } else if (ps->state_ == State::Stopped) {
            ps->Restart();
        }
        // Step does nothing while Paused, so the state is switched to Playing for the loop and
        // back to Paused afterwards.
        ps->state_ = State::Playing;
        // The small threshold drops the rounding residue that repeated subtraction can leave,
        // which would otherwise cost a meaningless extra step.
        for (float left = std::max(0.0f, t); left > 1e-6f; left -= kSimulateStep)
            ps->Step(std::min(left, kSimulateStep));
        ps->state_ = State::Paused;
    }
}

void ParticleSystem::Emit(int count) {
    Spawn(count);
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    auto alive = [](const ParticleSystem* ps) {
        // Particles count in any state, so a system that has been stopped stays alive until its
        // last one expires.
        return !ps->particles_.empty() || (ps->state_ != State::Stopped && ps->emitting_);
    };
    if (alive(this)) return true;
    if (!withChildren || !gameObject()) return false;
    for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (alive(ps)) return true;
    return false;
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    Stop(false, StopBehavior::StopEmittingAndClear);
}

void ParticleSystem::Update() {
    if (state_ == State::Paused) return;
    float dt = (main.useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * main.simulationSpeed;
    if (dt > 0) Step(dt);
}

void ParticleSystem::Step(float dt) {
    if (state_ == State::Paused || dt <= 0) return;
    // Old particles move before new ones are spawned, so a particle born in this step keeps its
    // full lifetime and its spawn position until the next one.
    AdvanceParticles(dt);
    if (state_ == State::Playing && emitting_) {
        float left = dt;
        // Time left over after the delay is still used for emission: with 0.01 s of delay left and
        // dt = 0.03, emission covers 0.02 s.
        if (delayLeft_ > 0) {
            float used = std::min(delayLeft_, left);
            delayLeft_ -= used;
            left -= used;
        }
        float duration = std::max(main.duration, kMinDuration);
        // A step that crosses the end of a cycle is split there. With duration 5, time_ 4.99 and
        // dt 0.03, a looping system emits for 4.99 to 5, wraps to 0 and emits for 0 to 0.02.
        while (left > 0 && emitting_) {
            float seg = std::min(left, duration - time_);
            EmitBetween(time_, time_ + seg);
            time_ += seg;
            left -= seg;
            if (time_ >= duration - 1e-6f) {
                if (main.loop) {
                    time_ = 0;
                } else {
                    time_ = duration;
                    emitting_ = false;
                }
            }
        }
    }
    // Reached once emission has ended and the last particle is gone, so isPlaying() stays true
    // while the tail dies out.
    if (state_ == State::Playing && !emitting_ && particles_.empty()) state_ = State::Stopped;
}

void ParticleSystem::EmitBetween(float t0, float t1) {
    if (!emission.enabled || t1 <= t0) return;
    float rate = std::max(0.0f, emission.rateOverTime.Evaluate(Random01()));
    // The fraction is carried over so low rates are not lost to truncation: 10 per second over
    // 1/30 s adds 0.33, which spawns one particle about every third step.
    emitCarry_ += rate * (t1 - t0);
    int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    Spawn(n);
    float duration = std::max(main.duration, kMinDuration);
    for (const Burst& b : emission.bursts) {
        float interval = std::max(b.repeatInterval, 0.0001f);
        // A cycle count of zero or less repeats without a limit of its own; the check against the
        // duration below ends the loop.
        int cycles = b.cycleCount > 0 ? b.cycleCount : std::numeric_limits<int>::max();
        for (int c = 0; c < cycles; ++c) {
            float bt = b.time + interval * static_cast<float>(c);
            if (bt >= t1 || bt >= duration) break;
            // The interval includes t0 but not t1, so a burst on the border of two segments fires
            // once. A burst at time 1 with interval 0.5 and 3 cycles fires at 1, 1.5 and 2.
            if (bt >= t0) Spawn(b.count);
        }
    }
}

void ParticleSystem::Spawn(int count) {
    // Requests beyond the cap are cut, not queued: with maxParticles 1000 and 990 alive, a burst
    // of 30 adds 10.
    count = std::min(count, std::max(0, main.maxParticles - static_cast<int>(particles_.size())));
    if (count <= 0) return;
    bool world = main.simulationSpace == SimulationSpace::World && transform();
    for (int i = 0; i < count; ++i) {
        Vector3 pos, dir{0, 0, 1};
        auto randomUnit = [&] {
            // Uniform z together with a uniform angle gives directions spread evenly over the
            // sphere. The max keeps rounding from passing a negative number to the square root.
            float z = Random01() * 2 - 1, a = Random01() * 2 * Mathf::PI,
                  r = std::sqrt(std::max(0.0f, 1 - z * z));
            return Vector3{r * std::cos(a), r * std::sin(a), z};
        };
        if (shape.enabled) {
            switch (shape.shapeType) {
                case ShapeType::None:
                    break;
                case ShapeType::Sphere:
                case ShapeType::Hemisphere: {
                    dir = randomUnit();
                    if (shape.shapeType == ShapeType::Hemisphere) dir.z = std::fabs(dir.z);
                    // The cube root spreads positions evenly through the volume: a draw of 0.125
                    // lands at half the radius, which encloses one eighth of the sphere.
                    pos = dir * (shape.radius * std::cbrt(Random01()));
                    break;
                }
                case ShapeType::Cone: {
                    // The square root does the same for a disc: a draw of 0.25 lands at half the
                    // radius, which encloses a quarter of the area.
                    float a = Random01() * 2 * Mathf::PI, r = shape.radius * std::sqrt(Random01());
                    pos = {r * std::cos(a), r * std::sin(a), 0};
                    // Particles leave the rim at the full angle and the centre straight ahead.
                    float tilt = Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad *
                                 (shape.radius > 0 ? r / shape.radius : Random01());
                    dir = Vector3{std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt)};
                    break;
                }
                case ShapeType::Box:
                    pos = Vector3::Scale({Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f},
                                         shape.scale);
                    break;
                case ShapeType::Circle: {
                    float a = Random01() * 2 * Mathf::PI, r = shape.radius * std::sqrt(Random01());
                    pos = {r * std::cos(a), r * std::sin(a), 0};
                    dir = {std::cos(a), std::sin(a), 0};
                    break;
                }
            }
            // Replaces the direction alone; the position chosen by the shape is kept.
            if (shape.randomDirection) dir = randomUnit();
        }
        Particle p;
        // The floor keeps the divisor in age01 above zero.
        p.startLifetime = std::max(0.001f, main.startLifetime.Evaluate(Random01()));
        p.remainingLifetime = p.startLifetime;
        p.startSize = main.startSize.Evaluate(Random01());
        p.rotation = main.startRotation.Evaluate(Random01());
        float ct = Random01();
        // One draw serves all channels, so the colour lies on the line between the two ends
        // instead of mixing channels independently.
        p.startColor = Color::Lerp(main.startColor.min, main.startColor.max, ct);
        p.velocity = dir * main.startSpeed.Evaluate(Random01());
        p.position = pos;
        // World-space particles are converted once, at birth, so later movement of the object does
        // not drag them along. The velocity is rotated but not scaled.
        if (world) {
            p.position = transform()->TransformPoint(pos);
            p.velocity = transform()->rotation() * p.velocity;
        }
        particles_.push_back(p);
    }
}

void ParticleSystem::AdvanceParticles(float dt) {
    Vector3 gravity{0, -9.81f * main.gravityModifier, 0};
    // Local particles are stored in the object's axes, so world-down gravity is turned into those
    // axes; otherwise a tilted object would make them fall sideways.
    if (main.simulationSpace == SimulationSpace::Local && transform() && main.gravityModifier != 0)
        gravity = transform()->rotation().Inverse() * gravity;
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.remainingLifetime -= dt;
        // Dead particles are skipped and survivors are written back at w, which is at most i, so
        // the array is compacted in place and keeps its order.
        if (p.remainingLifetime <= 0) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (main.simulationSpace == SimulationSpace::World || !transform()) return p.position;
    return transform()->TransformPoint(p.position);
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return {transform()->position(), {}};
    Vector3 first = WorldPosition(particles_[0]);
    // Starts from a real particle so the world origin is not pulled into the box.
    Bounds b{first, {}};
    float maxSize = 0;
    for (const Particle& p : particles_) {
        b.Encapsulate(WorldPosition(p));
        maxSize = std::max(maxSize, p.startSize);
    }
    b.extents += Vector3::one() * (maxSize * 0.5f);
    return b;
}

void ParticleSystem::Collect(const RenderView&, std::vector<DrawItem>& out) {
    if (particles_.empty()) return;
    DrawItem it;
    it.renderer = this;
    it.material = drawMaterial();
    // Skips the frustum test in RenderSystem, which still takes the sorting depth from the bounds'
    // centre, here the object's position.
    it.cull = false;
    it.worldBounds = {transform()->position(), {}};
    out.push_back(it);
}

void ParticleSystem::BuildGeometry(const RenderView& view, const DrawItem&, DynamicGeometry& out) const {
    out.vertices.reserve(out.vertices.size() + particles_.size() * 4);
    out.indices.reserve(out.indices.size() + particles_.size() * 6);
    for (const Particle& p : particles_) {
        float t = p.age01();
        float size = p.startSize * (sizeOverLifetime.enabled ? Mathf::LerpUnclamped(sizeOverLifetime.start,
                                                                                    sizeOverLifetime.end, t)
                                                             : 1.0f);
        // Size over lifetime can reach zero or below; such particles add no quad, so the space
        // reserved above is an upper limit.
        if (size <= 0) continue;
        Color c = p.startColor;
        if (colorOverLifetime.enabled) c = c * Color::Lerp(colorOverLifetime.start, colorOverLifetime.end, t);
        Vector3 centre = WorldPosition(p);
        float a = p.rotation * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
        // Turns the camera's right and up axes by the particle's rotation and scales them to half
        // the size. At 90 degrees r becomes up and u becomes minus right.
        Vector3 r = (view.right * cs + view.up * sn) * (size * 0.5f);
        Vector3 u = (view.up * cs - view.right * sn) * (size * 0.5f);
        out.AddQuad({centre - r - u, {0, 0}, c}, {centre - r + u, {0, 1}, c}, {centre + r + u, {1, 1}, c},
                    {centre + r - u, {1, 0}, c});
    }
}

}  // namespace Engine
