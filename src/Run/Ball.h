#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TrailRenderer.h"

class Block;
namespace Engine {
class Animator;
}

// The player's avatar: a plain ball or the kid figure. It hops from tile to tile, each hop
// lasting exactly as long as the ball needs to reach the tile's z at the current forward speed,
// so the landing falls on the note's time. The ball never changes its own x (steering does);
// at the end of a hop the landing is judged by how far its x is from the tile's.
class Ball : public Engine::Component {
public:
    enum class BallType : int32_t { BALL = 0, KID = 1 };

    // Largest x distance of a safe landing (exclusive) and of a perfect one (inclusive).
    static constexpr float checkValue = 0.35f;
    static constexpr float perfectRange = 0.07f;

    // Apex and stretch of a hop, by its length in beats.
    struct HopShape {
        float apex;
        float stretch;
    };
    static HopShape HopProfile(float jumpTime, float beatSeconds);

    BallType meshType = BallType::BALL;
    float vz = 0.0f;
    float jumpTime = 0.0f;
    bool isJump = false;
    float passTime = 0.0f;
    float defaultHeight = 0.0f;
    float targetHeight = 0.0f;
    float g = 15.8f;
    Engine::Ref<Block> target;
    Engine::Vector3 dst;
    Engine::Vector3 ballScale{0.17f, 0.17f, 0.17f};
    bool IsAlive = true;
    std::shared_ptr<Engine::Material> material;
    std::shared_ptr<Engine::Material> bagMaterial;
    std::shared_ptr<Engine::Material> earphoneMaterial;
    std::shared_ptr<Engine::Material> glassesMaterial;
    Engine::Ref<Engine::Animator> animator;
    std::vector<Engine::Ref<Engine::SceneObject>> kidTrails;
    bool kidTrailEnable = false;
    bool isRunLeft = false;
    Engine::Ref<Engine::ParticleSystem> ballNormalTail;
    Engine::Ref<Engine::ParticleSystem> ballFeverTail;
    Engine::Ref<Engine::TrailRenderer> trail;

    // Takes the model's parts: the mesh material of a plain ball, or the kid's named parts.
    void Awake() override;
    void Update() override;

    void Init(float gameSpeed, int ballSkinId);
    void JumpTo(Block* target);
    void ChangeBallColor(std::shared_ptr<Engine::Texture> texture);
    void ChangeBallEmissionColor(Engine::Color color);
    void BallResurrect();
    void BallPlayFever(bool isFever);
    void SetKidModel(int id);
    void KidFinish();
    void SetNormalTailVisiable(bool visible);

    // How the last hop ended: -1 none yet, 0 perfect, 1 cool, 2 miss.
    int lastJudgement() const { return lastJudgement_; }
    // The last miss was on a decoy (it burst at once) rather than beside the tile.
    bool lastMissOnDecoy() const { return lastMissOnDecoy_; }

    // The ball's distance along the track, exactly (the transform holds it rounded to float);
    // the transform's own z once something else has moved the ball.
    double TrackZ() const;
    // Puts the ball at a local position whose z is `trackZ` rounded (a revive, a new run).
    void PlaceOnTrack(Engine::Vector3 localPosition, double trackZ);

    // The animation the kid played last ("" for the plain ball).
    const std::string& currentAnimation() const { return currentAnimation_; }
    float animationSpeed() const { return animationSpeed_; }

private:
    void Judge();
    Engine::Routine FallThenBurst();
    void PlayDeathBurst();
    void PlayAnimation(const std::string& name);
    void SetAnimationSpeed(float speed);
    void SetModelRotation(Engine::Vector3 euler);
    void ShowKidTrails(bool show);
    Engine::Transform* Model() const;
    Engine::SceneObject* Part(const char* path) const;

    int lastJudgement_ = -1;
    bool lastMissOnDecoy_ = false;
    // The ball's distance along the track, summed in double: a float sum of per-frame steps
    // drifts by milliseconds over a long song once z reaches the hundreds.
    double trackZ_ = 0.0;
    std::string currentAnimation_;
    float animationSpeed_ = 1.0f;
};
