/*
 * Builds the kid's movement clips from hand-set keyframes and registers each as a named animator
 * state. AddTo runs the builders, and every builder returns a new clip. Jump and Finish let Hop
 * write the hip height and the leg tracks first, then add arm and hip rotation tracks of their
 * own. Tracks find their bones by path below the "man" object, so these strings have to match the
 * names and nesting that KidModel::Build creates.
 */
#include "Art/KidAnimations.h"

#include <memory>

#include "Art/KidModel.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"

using namespace Engine;
namespace {
using Key = AnimationClip::Key;
constexpr const char* kHips = "Bip001";
constexpr const char* kSpine = "Bip001/Spine";
constexpr const char* kArmL = "Bip001/Spine/L_UpperArm";
constexpr const char* kArmR = "Bip001/Spine/R_UpperArm";
constexpr const char* kThighL = "Bip001/L_Thigh";
constexpr const char* kThighR = "Bip001/R_Thigh";
constexpr const char* kCalfL = "Bip001/L_Thigh/L_Calf";
constexpr const char* kCalfR = "Bip001/R_Thigh/R_Calf";
// Equals the local height KidModel::Build gives the hips bone. Position keys hold whole positions,
// not offsets, so the two values must change together or the figure shifts when a clip plays.
constexpr float kHipY = 0.52f;

// Arms hang a little away from the body at rest.
Vector3 ArmL(float z, float x = 0) {
    // Negative z swings the left arm outward and ArmR mirrors it, so one positive number raises
    // either arm: ArmL(150) gives -158 degrees, ArmR(150) gives 158. A negative x swings the arm
    // forward.
    return {x, 0, -8 - z};
}
Vector3 ArmR(float z, float x = 0) {
    return {x, 0, 8 + z};
}

// A hop: crouch, rise to `height` at mid-air, land, stand.
void Hop(AnimationClip& c, float height, float tuck) {
    // The hips dip 0.05 at 0.1 s and again at 0.9 s, the same moments at which the legs below are
    // bent, so take-off and landing read as crouches.
    c.SetPosition(kHips, {{0, {0, kHipY, 0}},
                          {0.1f, {0, kHipY - 0.05f, 0}},
                          {0.5f, {0, kHipY + height, 0}},
                          {0.9f, {0, kHipY - 0.05f, 0}},
                          {1.0f, {0, kHipY, 0}}});
    // Thighs swing forward (negative x) while the calves fold back (positive x). With a tuck of 50
    // the mid-air pose is -50 degrees at the thigh and 75 at the calf.
    for (const char* thigh : {kThighL, kThighR})
        c.SetRotation(thigh,
                      {{0, {}}, {0.1f, {-20, 0, 0}}, {0.5f, {-tuck, 0, 0}}, {0.9f, {-20, 0, 0}}, {1.0f, {}}});
    for (const char* calf : {kCalfL, kCalfR})
        c.SetRotation(
            calf, {{0, {}}, {0.1f, {35, 0, 0}}, {0.5f, {tuck * 1.5f, 0, 0}}, {0.9f, {35, 0, 0}}, {1.0f, {}}});
}

std::shared_ptr<AnimationClip> Idle(const char* name) {
    auto c = std::make_shared<AnimationClip>(name, true);
    // First and last keys are equal here and in the tracks below, so the two-second cycle can
    // repeat without a jump.
    c->SetPosition(kHips, {{0, {0, kHipY, 0}}, {1, {0, kHipY - 0.01f, 0}}, {2, {0, kHipY, 0}}});
    c->SetRotation(kSpine, {{0, {}}, {1, {3, 0, 0}}, {2, {}}});
    c->SetRotation(kArmL, {{0, ArmL(0)}, {1, ArmL(5)}, {2, ArmL(0)}});
    c->SetRotation(kArmR, {{0, ArmR(0)}, {1, ArmR(5)}, {2, ArmR(0)}});
    // A single key with no rotation states the straight legs outright, so the clip does not rely
    // on the pose played before it.
    for (const char* p : {kThighL, kThighR, kCalfL, kCalfR}) c->SetRotation(p, {{0, {}}});
    c->SetRotation(kHips, {{0, {}}});
    return c;
}

std::shared_ptr<AnimationClip> Jump(int kind) {
    auto c = std::make_shared<AnimationClip>("jump" + std::to_string(kind));
    // Hop leaves the hips' rotation and the arms unset; each case below fills them in.
    Hop(*c, 0.15f, 50);
    switch (kind) {
        case 1:  // arms thrown up
            c->SetRotation(kArmL, {{0, ArmL(0)}, {0.5f, ArmL(150)}, {1, ArmL(0)}});
            c->SetRotation(kArmR, {{0, ArmR(0)}, {0.5f, ArmR(150)}, {1, ArmR(0)}});
            c->SetRotation(kHips, {{0, {}}});
            break;
        case 2:  // arms forward, a forward lean
            c->SetRotation(kArmL, {{0, ArmL(0)}, {0.5f, ArmL(0, -90)}, {1, ArmL(0)}});
            c->SetRotation(kArmR, {{0, ArmR(0)}, {0.5f, ArmR(0, -90)}, {1, ArmR(0)}});
            c->SetRotation(kHips, {{0, {}}, {0.5f, {15, 0, 0}}, {1, {}}});
            break;
        default:  // a full turn in the air, arms out
            c->SetRotation(kArmL, {{0, ArmL(0)}, {0.3f, ArmL(80)}, {0.8f, ArmL(80)}, {1, ArmL(0)}});
            c->SetRotation(kArmR, {{0, ArmR(0)}, {0.3f, ArmR(80)}, {0.8f, ArmR(80)}, {1, ArmR(0)}});
            // Steps of 120 degrees stay under half a turn, so the direction between neighbouring
            // keys is not ambiguous. 360 is the same heading as the closing zero.
            c->SetRotation(
                kHips, {{0, {}}, {0.3f, {0, 120, 0}}, {0.55f, {0, 240, 0}}, {0.8f, {0, 360, 0}}, {1, {}}});
            break;
    }
    return c;
}

std::shared_ptr<AnimationClip> Run(bool left) {
    auto c = std::make_shared<AnimationClip>(left ? "runL" : "runR");
    // Mirrors the stride: for the left clip s is 1, so the left thigh swings forward to -35
    // degrees and the right one back to 35. The arms take the opposite signs, so each arm moves
    // against the leg on its own side.
    float s = left ? 1.0f : -1.0f;
    c->SetPosition(kHips, {{0, {0, kHipY, 0}}, {0.5f, {0, kHipY + 0.08f, 0}}, {1, {0, kHipY, 0}}});
    // Lean into the side the kid steers to, legs and arms in stride.
    c->SetRotation(kHips, {{0, {}}, {0.5f, {0, 0, 12 * s}}, {1, {}}});
    c->SetRotation(kThighL, {{0, {}}, {0.5f, {-35 * s, 0, 0}}, {1, {}}});
    c->SetRotation(kThighR, {{0, {}}, {0.5f, {35 * s, 0, 0}}, {1, {}}});
    // The trailing leg bends more: 60 degrees against 20 for the leg in front.
    c->SetRotation(kCalfL, {{0, {}}, {0.5f, {s > 0 ? 20.0f : 60.0f, 0, 0}}, {1, {}}});
    c->SetRotation(kCalfR, {{0, {}}, {0.5f, {s > 0 ? 60.0f : 20.0f, 0, 0}}, {1, {}}});
    c->SetRotation(kArmL, {{0, ArmL(0)}, {0.5f, ArmL(10, 40 * s)}, {1, ArmL(0)}});
    c->SetRotation(kArmR, {{0, ArmR(0)}, {0.5f, ArmR(10, -40 * s)}, {1, ArmR(0)}});
    return c;
}

std::shared_ptr<AnimationClip> Finish() {
    auto c = std::make_shared<AnimationClip>("finish");
    Hop(*c, 0.2f, 40);
    // Both arms up and waving.
    c->SetRotation(
        kArmL, {{0, ArmL(0)}, {0.3f, ArmL(160)}, {0.6f, ArmL(130)}, {0.9f, ArmL(160)}, {1.2f, ArmL(150)}});
    // The arm keys run on to 1.2 s, past the hop's last key at 1 s, and end raised at 150 instead
    // of returning to rest.
    c->SetRotation(
        kArmR, {{0, ArmR(0)}, {0.3f, ArmR(160)}, {0.6f, ArmR(130)}, {0.9f, ArmR(160)}, {1.2f, ArmR(150)}});
    c->SetRotation(kHips, {{0, {}}});
    return c;
}

std::shared_ptr<AnimationClip> Down() {
    // The skin preview: drops in, lands with bent knees, then breathes like idle.
    auto c = std::make_shared<AnimationClip>("down", true);
    // Same two-second cycle as Idle with slightly wider swings: the hips dip 0.015 against 0.01,
    // the spine tilts 4 degrees against 3 and the arms move 6 against 5.
    c->SetPosition(kHips, {{0, {0, kHipY, 0}}, {1, {0, kHipY - 0.015f, 0}}, {2, {0, kHipY, 0}}});
    c->SetRotation(kSpine, {{0, {}}, {1, {4, 0, 0}}, {2, {}}});
    c->SetRotation(kArmL, {{0, ArmL(0)}, {1, ArmL(6)}, {2, ArmL(0)}});
    c->SetRotation(kArmR, {{0, ArmR(0)}, {1, ArmR(6)}, {2, ArmR(0)}});
    for (const char* p : {kThighL, kThighR, kCalfL, kCalfR}) c->SetRotation(p, {{0, {}}});
    c->SetRotation(kHips, {{0, {}}});
    return c;
}
}  // namespace

void KidAnimations::AddTo(Animator& a) {
    a.AddState("idle", Idle("idle"));
    // Yields "jump1" to "jump3"; kind 3 reaches the default case in Jump.
    for (int i = 1; i <= 3; ++i) a.AddState("jump" + std::to_string(i), Jump(i));
    a.AddState("runL", Run(true));
    a.AddState("runR", Run(false));
    a.AddState("finish", Finish());
    a.AddState("down", Down());
    a.defaultState = "idle";
}
