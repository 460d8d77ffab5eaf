// Sprite, trail and skinned renderers: what they would draw, headless.
#include <gtest/gtest.h>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SkinnedMeshRenderer.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Render/TrailRenderer.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
class RendererComponentsTest : public rhtest::EngineTest {
protected:
    // Each call adds another camera object to the scene, ten units back on z, so whatever a test
    // places around z = 0 lies in front of it.
    RenderView View() {
        auto* o = SceneObject::Create("cam");
        o->transform()->setPosition({0, 0, -10});
        return o->AddComponent<Camera>()->MakeView();
    }
};
}  // namespace

TEST_F(RendererComponentsTest, SpriteSizeComesFromPixelsPerUnitAndPivot) {
    auto tex = std::make_shared<Texture>(256, 128);
    auto sprite = Sprite::Create(tex);
    sprite->x = 64;
    sprite->width = 128;
    sprite->height = 64;
    sprite->pixelsPerUnit = 64;
    sprite->pivot = {0, 0};
    auto* sr = SceneObject::Create("s")->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->transform()->setPosition({1, 1, 0});
    // 128 texels at 64 per unit give 2 units across, and 64 give 1 unit up.
    EXPECT_EQ(sr->size(), Vector2(2, 1));
    Bounds b = sr->bounds();
    EXPECT_NEAR(b.min().x, 1, 1e-5f);  // pivot at the bottom-left corner
    // With the pivot in the corner the sprite grows right and up from its position: 1 + 2 = 3 in x
    // and 1 + 1 = 2 in y.
    EXPECT_NEAR(b.max().x, 3, 1e-5f);
    EXPECT_NEAR(b.max().y, 2, 1e-5f);
    std::vector<DrawItem> items;
    sr->flipX = true;
    sr->color = Color(1, 0, 0, 0.5f);
    sr->Collect(View(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].texture, tex);
    EXPECT_EQ(items[0].tint, Color(1, 0, 0, 0.5f));
    // The sprite's texel rectangle, mirrored in x.
    EXPECT_FLOAT_EQ(items[0].uvRect.x, 0.75f);
    // Unmirrored, the rectangle starts at 64/256 = 0.25 and is 128/256 = 0.5 wide. Mirroring
    // starts it at the right end, 0.25 + 0.5 = 0.75, and makes the width negative. The height is
    // 64/128 = 0.5.
    EXPECT_FLOAT_EQ(items[0].uvRect.z, -0.5f);
    EXPECT_FLOAT_EQ(items[0].uvRect.w, 0.5f);
}

TEST_F(RendererComponentsTest, TrailDropsPointsAsItMovesAndForgetsOldOnes) {
    auto* o = SceneObject::Create("ball");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.5f;
    for (int i = 0; i < 10; ++i) {
        o->transform()->setPosition({0, 0, 0.2f * static_cast<float>(i)});
        Step();
    }
    // Moved 1.8 units with a point every 0.5 or more: 0, 0.6, 1.2, 1.8.
    ASSERT_EQ(trail->positionCount(), 4);
    EXPECT_NEAR(trail->GetPosition(1).z, 0.6f, 1e-4f);
    DynamicGeometry geo;
    RenderView view = View();
    std::vector<DrawItem> items;
    trail->Collect(view, items);
    ASSERT_EQ(items.size(), 1u);
    trail->BuildGeometry(view, items[0], geo);
    EXPECT_EQ(geo.vertices.size(), 8u);  // two per point, the head being the last point
    // Four points make three segments, each of two triangles with three indices: 3 * 2 * 3 = 18.
    EXPECT_EQ(geo.indices.size(), 18u);
    // Head is startWidth wide, tail endWidth (0).
    EXPECT_NEAR(Vector3::Distance(geo.vertices[0].position, geo.vertices[1].position), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(geo.vertices[6].position, geo.vertices[7].position), 0.0f, 1e-4f);

    trail->emitting = false;
    // 0.6 s is longer than the trail's time of 0.5 s, so the points all expire, and with emission
    // off no new one takes their place.
    StepSeconds(0.6);
    EXPECT_EQ(trail->positionCount(), 0);
    trail->emitting = true;
    Step();
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}
