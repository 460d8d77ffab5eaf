/*
 * Moves the player's avatar along the track one hop at a time and decides whether a landing
 * counts. Init fixes the forward speed and the rest height, then JumpTo turns the distance to a
 * tile into a hop length and an arc. Update advances height and z by the play clock until the
 * hop's time is up, when Judge either posts a death or hands the result to GameManager::JumpEnd.
 * The flag isJump ties these together: Update does nothing without it, and JumpTo refuses a new
 * hop while it is set.
 */
#include "Run/Ball.h"

#include <cmath>

#include "Engine/Anim/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/Judgement.h"
#include "Records/SongData.h"
#include "Run/Block.h"
#include "Run/EffectManager.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"

using Engine::Vector3;

namespace {

constexpr const char* kLog = "Ball";
// A hop whose length lands on a table boundary (1.8 beats, say) must count as that boundary
// even when the division that measured it comes out a hair short.
constexpr float kBoundarySlack = 1e-5f;

float BeatSeconds(const GameManager* gm) {
    // The tempo as played: the builder has already put a level's unusable tempo right.
    float bpm = gm ? gm->track.bpm : 0.0f;
    // The negated comparison also catches NaN, which a plain bpm <= 0 test would let through. A
    // tempo of 120 gives 0.5 seconds a beat.
    if (!(bpm > 0.0f) || !std::isfinite(bpm)) bpm = static_cast<float>(GameManager::StandardBpm);
    return 60.0f / bpm;
}

// Derived from BeatSeconds rather than read from the track, so the fallback tempo applies here
// too.
float Bpm(const GameManager* gm) {
    return 60.0f / BeatSeconds(gm);
}

}  // namespace

// Picks the shape from the longest class down, so the order of the tests matters. With a beat of
// 0.5 s the limits are 0.9, 0.6 and 0.3 s: a 0.7 s hop gets apex 0 and stretch 1.2. The apex is a
// local y, not a height above the rest position; JumpTo subtracts defaultHeight itself.
Ball::HopShape Ball::HopProfile(float jumpTime, float beatSeconds) {
    const float t = jumpTime + kBoundarySlack;
    if (t >= beatSeconds * 1.5f * 1.2f) return {0.25f, 1.3f};
    if (t >= beatSeconds * 1.2f) return {0.0f, 1.2f};
    if (t >= beatSeconds * 0.5f * 1.2f) return {0.0f, 1.1f};
    return {-0.2f, 1.1f};
}

Engine::SceneObject* Ball::Part(const char* path) const {
    Engine::Transform* t = transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

Engine::Transform* Ball::Model() const {
    return transform()->Find("man");
}

void Ball::Awake() {
    if (meshType == BallType::BALL) {
        if (!material)
            if (auto* r = gameObject()->GetComponent<Engine::MeshRenderer>()) material = r->material();
        if (!ballNormalTail)
            if (auto* o = Part("normalTail")) ballNormalTail = o->GetComponent<Engine::ParticleSystem>();
        if (!ballFeverTail)
            if (auto* o = Part("feverTail")) ballFeverTail = o->GetComponent<Engine::ParticleSystem>();
        if (!trail) trail = gameObject()->GetComponent<Engine::TrailRenderer>();
        return;
    }
    // A part that is absent, or has no renderer, costs a warning and leaves its material null; the
    // colour methods test for that.
    auto materialOf = [this](const char* path) -> std::shared_ptr<Engine::Material> {
        Engine::SceneObject* o = Part(path);
        auto* r = o ? o->GetComponent<Engine::Renderer>() : nullptr;
        if (!r) {
            Engine::Log::Warning(kLog, "kid part missing: ", path);
            return nullptr;
        }
        return r->material();
    };
    if (!material) material = materialOf("man/Bip001/skin_man");
    if (!bagMaterial) bagMaterial = materialOf("man/Bip001/man_bag");
    if (!earphoneMaterial) earphoneMaterial = materialOf("man/man_earphone");
    if (!glassesMaterial) glassesMaterial = materialOf("man/man_glasses");
    if (!animator)
        if (Engine::Transform* man = Model()) animator = man->gameObject()->GetComponent<Engine::Animator>();
}

// The double counts only while it still rounds to the z in the transform. With trackZ_ at
// 1000.00001 and the transform at 1000.0f the double is returned; if something has since moved the
// ball to 990, the result is 990.
double Ball::TrackZ() const {
    const float z = transform()->localPosition().z;
    return static_cast<float>(trackZ_) == z ? trackZ_ : static_cast<double>(z);
}

// Writes the transform and trackZ_ together from one value, so that the comparison in TrackZ holds
// afterwards.
void Ball::PlaceOnTrack(Vector3 localPosition, double trackZ) {
    localPosition.z = static_cast<float>(trackZ);
    transform()->setLocalPosition(localPosition);
    trackZ_ = trackZ;
}

// Must run before the first JumpTo, with the ball standing at its rest height, because that y
// becomes the start and end of the hops that follow.
void Ball::Init(float gameSpeed, int ballSkinId) {
    isJump = false;
    GameManager* gm = GameManager::Instance();
    vz = (gm ? gm->songSpeed : 1.0f) * gameSpeed;
    defaultHeight = transform()->localPosition().y;
    if (meshType == BallType::KID) {
        SetKidModel(ballSkinId);
        PlayAnimation("idle");
        SetModelRotation({0, 180, 0});
    }
}

void Ball::JumpTo(Block* tile) {
    GameManager* gm = GameManager::Instance();
    // A hop in progress is never redirected; a call made during one is dropped.
    if (isJump || !gm || !gm->IsPlay || !tile) return;
    target = tile;
    dst = tile->transform()->localPosition();
    passTime = 0.0f;
    isJump = true;
    // Measured along the track in double: far down it a float z is too coarse to time a hop.
    trackZ_ = TrackZ();
    // Timed from where the ball really is, so the little it overran the last landing shortens this
    // hop instead of adding up. At vz 8, a tile 4 units ahead takes 0.5 s. A speed of zero gives a
    // zero-length hop.
    jumpTime = vz > 0.0f ? static_cast<float>((tile->TrackZ() - trackZ_) / vz) : 0.0f;
    const HopShape shape = HopProfile(jumpTime, BeatSeconds(gm));
    targetHeight = shape.apex;
    if (!(jumpTime > 0.0f)) {
        // A tile level with the ball (two notes at one time) or behind it: land on the next
        // frame without leaving the ground.
        jumpTime = 0.0f;
        targetHeight = defaultHeight;
    }

    if (meshType == BallType::KID) {
        if (kidTrailEnable) ShowKidTrails(false);
        // Init and BallResurrect leave the kid turned by 180 degrees; the first hop turns it back.
        if (Engine::Transform* man = Model(); man && std::fabs(man->localEulerAngles().y) > 1e-3f)
            SetModelRotation({0, 0, 0});
        // Only hops strictly between 0.9 and 4 s use a jump clip. The rest use the run clips, and
        // isRunLeft flips on those alone, so the legs alternate across a jump.
        if (jumpTime > 0.9f && jumpTime < 4.0f) {
            PlayAnimation("jump" + std::to_string(RunRandom::Range(1, 4)));
        } else {
            PlayAnimation(isRunLeft ? "runL" : "runR");
            isRunLeft = !isRunLeft;
        }
        // Playback speed is the inverse of the hop length: a 0.5 s hop plays at double speed.
        SetAnimationSpeed(jumpTime > 0.0f ? 1.0f / jumpTime : 1.0f);
    } else {
        Engine::Transform* t = transform();
        // Start from the rest scale, as a stretch cut off halfway would otherwise carry into this
        // hop. The sequence then peaks at mid-hop, together with the arc.
        t->setLocalScale(ballScale);
        Engine::TweenManager::Kill(t);
        const float half = jumpTime / 2.0f;
        auto seq = Engine::Tween::NewSequence();
        seq->Append(Engine::Tween::DOScale(t, ballScale * shape.stretch, half));
        seq->Append(Engine::Tween::DOScale(t, ballScale, half));
        seq->SetTarget(t);
    }

    const float half = jumpTime / 2.0f;
    // Chosen so that the parabola in Update starts and ends at defaultHeight. For a 1 s hop from 0
    // to an apex of 0.25, half is 0.5 and g is 2; at passTime 0 the height is 0.25 - 1 * 0.25 = 0.
    // A zero-length hop gets g = 0 and stays level.
    g = half > 0.0f ? 2.0f * (targetHeight - defaultHeight) / (half * half) : 0.0f;
}

void Ball::Update() {
    if (!isJump) return;
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->IsPlay) return;
    const float dt = gm->PlayDeltaTime();
    passTime += dt;
    Engine::Transform* t = transform();
    if (meshType == BallType::BALL) {
        // Per frame, not per second: the spin reads as rolling at the game's 60 frames a second.
        t->Rotate({-2.0f * Bpm(gm) / 128.0f * gm->songSpeed, 0, 0});
    }
    Vector3 p = t->localPosition();
    // Time left until the apex, negative on the way down. Past jumpTime the height keeps dropping
    // below the rest level, which makes the fall after a miss.
    const float k = jumpTime / 2.0f - passTime;
    p.y = targetHeight - g / 2.0f * k * k;
    // Anything that moved the ball (set-up, a revive, a new loop) is taken over as it stands.
    trackZ_ = TrackZ() + gm->PlayDeltaSeconds() * vz;
    p.z = static_cast<float>(trackZ_);
    t->setLocalPosition(p);

    // If the tile is gone, the ball flies on without being judged.
    if (!target) return;
    // Read again each frame because the tile may be sliding sideways.
    dst = target->transform()->localPosition();
    if (passTime >= jumpTime && IsAlive) Judge();
}

// Update calls this only with a live target, so the tile needs no null test.
void Ball::Judge() {
    GameManager* gm = GameManager::Instance();
    const float x = transform()->localPosition().x;
    const float c = std::fabs(x - dst.x);
    Block* tile = target.get();
    const bool autoPlay = gm && gm->isAutoPlay;
    // An offset of exactly 0.35 is already a miss. Colour-change tiles and auto play can't miss,
    // so an offset of 0.5 there falls through to Cool.
    if (c >= checkValue && !tile->IsChangeColorBlock && !autoPlay) {
        IsAlive = false;
        lastJudgement_ = Judgement::Miss;
        const bool onDecoy = tile->BrokenIndex >= 2 ||
                             (tile->BrokenIndex == 1 && std::fabs(x - tile->brokenPosX) < checkValue);
        lastMissOnDecoy_ = onDecoy;
        if (onDecoy) {
            PlayDeathBurst();
            gameObject()->SetActive(false);
            isJump = false;
            GameSceneBus::PostNotification(GameSceneEvent::Death, this);
        } else {
            // isJump stays set here, so Update keeps the ball falling until the routine ends; the
            // cleared IsAlive stops it from being judged again.
            GameSceneBus::PostNotification(GameSceneEvent::Death, this);
            StartRoutine(FallThenBurst());
        }
        return;
    }
    // Has to come before JumpEnd, since a JumpTo made from there would be refused while the flag
    // is set.
    isJump = false;
    // The hop ends at the rest height. The frame that judged it ran a little past the landing
    // and left the ball that much below; a new loop reads its rest height from here.
    Vector3 p = transform()->localPosition();
    p.y = defaultHeight;
    transform()->setLocalPosition(p);
    lastJudgement_ = c <= perfectRange ? Judgement::Perfect : Judgement::Cool;
    if (gm) gm->JumpEnd(tile, lastJudgement_);
}

Engine::Routine Ball::FallThenBurst() {
    co_await Engine::WaitForSeconds(0.3f);
    PlayDeathBurst();
    gameObject()->SetActive(false);
    isJump = false;
}

void Ball::PlayDeathBurst() {
    if (EffectManager* fx = EffectManager::Instance()) fx->PlayKidDeathEffect(transform()->position());
}

void Ball::ChangeBallColor(std::shared_ptr<Engine::Texture> texture) {
    if (material) material->setMainTexture(texture);
    if (meshType != BallType::KID) return;
    for (auto* m : {bagMaterial.get(), earphoneMaterial.get(), glassesMaterial.get()})
        if (m) m->setMainTexture(texture);
}

// Touches the main material only, unlike ChangeBallColor, which also covers the kid's accessories.
void Ball::ChangeBallEmissionColor(Engine::Color color) {
    if (material) material->SetColor(Engine::ShaderProperty::EmissionColor(), color);
}

void Ball::BallResurrect() {
    IsAlive = true;
    gameObject()->SetActive(true);
    if (meshType != BallType::KID) return;
    SetAnimationSpeed(1.0f);
    PlayAnimation("idle");
    SetModelRotation({0, 180, 0});
    ShowKidTrails(false);
}

void Ball::BallPlayFever(bool isFever) {
    if (meshType != BallType::BALL) return;
    Engine::ParticleSystem* off = isFever ? ballNormalTail.get() : ballFeverTail.get();
    Engine::ParticleSystem* on = isFever ? ballFeverTail.get() : ballNormalTail.get();
    if (off) off->Stop();
    if (on) on->Play();
}

void Ball::SetKidModel(int id) {
    const bool show = id == 1009;
    for (const char* path : {"man/Bip001/man_bag", "man/man_glasses", "man/man_earphone"})
        if (Engine::SceneObject* o = Part(path)) o->SetActive(show);
}

// Turning the trails on also sets kidTrailEnable, by which the next JumpTo knows to hide them.
void Ball::KidFinish() {
    SetAnimationSpeed(1.0f);
    PlayAnimation("finish");
    SetModelRotation({0, 0, 0});
    ShowKidTrails(true);
}

void Ball::SetNormalTailVisiable(bool visible) {
    if (ballNormalTail) ballNormalTail->gameObject()->SetActive(visible);
}

void Ball::ShowKidTrails(bool show) {
    for (auto& o : kidTrails)
        if (o) o->SetActive(show);
    kidTrailEnable = show;
}

void Ball::SetModelRotation(Vector3 euler) {
    if (Engine::Transform* man = Model()) man->setLocalEulerAngles(euler);
}

// The name is recorded even without an animator, so currentAnimation reports what was asked for.
void Ball::PlayAnimation(const std::string& name) {
    currentAnimation_ = name;
    if (animator) animator->Play(name);
}

void Ball::SetAnimationSpeed(float speed) {
    animationSpeed_ = speed;
    if (animator) animator->speed = speed;
}
