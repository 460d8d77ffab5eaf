// The kid figure that replaces the ball for the character skins: its parts and its states.
#include <gtest/gtest.h>

#include "Art/GameArt.h"
#include "Art/KidModel.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/SkinnedMeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
class KidFigureTest : public rhtest::EngineTest {};
}  // namespace

TEST_F(KidFigureTest, KidTemplateHasTheNamedPartsAndFollowsItsBones) {
    SceneObject* man = Resources::Instantiate([](Transform* parent) { return KidModel::Build(parent); });
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->name(), "man");
    for (const char* path : {"Bip001/skin_man", "Bip001/man_bag", "man_earphone", "man_glasses"}) {
        Transform* t = man->transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        auto* r = t->gameObject()->GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(r, nullptr) << path;
        ASSERT_NE(r->sharedMaterial(), nullptr) << path;
        EXPECT_TRUE(r->sharedMaterial()->HasProperty("_BaseMap")) << path;
    }
    auto* skin = man->transform()->Find("Bip001/skin_man")->gameObject()->GetComponent<SkinnedMeshRenderer>();
    Bounds standing = skin->bounds();
    EXPECT_NEAR(standing.min().y, 0.0f, 0.03f);  // feet on the ground
    EXPECT_GT(standing.max().y, 0.9f);
    // Raising an arm moves the skin, not just the bone.
    Transform* arm = man->transform()->FindDeep("R_UpperArm");
    ASSERT_NE(arm, nullptr);
    arm->setLocalEulerAngles({0, 0, 180});
    EXPECT_GT(skin->bounds().max().y, standing.max().y + 0.02f);
    // Each part has its own material: a skin texture does not change the bag.
    auto* bag = man->transform()->Find("Bip001/man_bag")->gameObject()->GetComponent<SkinnedMeshRenderer>();
    skin->material()->SetTexture("_BaseMap", Texture::Solid(Color::blue()));
    EXPECT_EQ(bag->sharedMaterial()->GetTexture("_BaseMap"), nullptr);
}

TEST_F(KidFigureTest, KidHasTheRunStatesAndStartsIdle) {
    GameArt::Register();
    SceneObject* man = Resources::Instantiate(KidModel::kTemplatePath);
    ASSERT_NE(man, nullptr);
    auto* a = man->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    for (const char* s : {"idle", "jump1", "jump2", "jump3", "runL", "runR", "finish", "down"})
        EXPECT_TRUE(a->HasState(s)) << s;
    EXPECT_TRUE(a->IsInState("idle"));
    // A hop clip at speed 1 / hop time fills the hop, and lifts the hips on the way.
    Transform* hips = man->transform()->Find("Bip001");
    float rest = hips->localPosition().y;
    a->speed = 1.0f / 0.5f;
    bool landed = false;
    a->Play("jump1", [&](const std::string&) { landed = true; });
    StepSeconds(0.25);
    EXPECT_GT(hips->localPosition().y, rest + 0.1f);
    StepSeconds(0.3);
    EXPECT_TRUE(landed);
    EXPECT_NEAR(hips->localPosition().y, rest, 1e-4f);
}
