// The scenery beside the track: decorations stay put in the world while the ground node travels,
// and wrap a belt's depth ahead once behind; in one step, however far the node went.
#include <gtest/gtest.h>

#include "Art/DressingScroller.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Support/TestSupport.h"

using Engine::SceneObject;

class DressingScrollerTest : public rhtest::EngineTest {};

TEST_F(DressingScrollerTest, DecorationsWrapAheadInOneStepWhateverTheDistance) {
    struct Case {
        float travel;  // how far the ground node goes in one frame
        float expect;  // where a decoration from local z 10 ends up
    };
    // span 80, wrap at -6: 10 - 17 = -7 wraps to 73; 10 - 100 = -90 to 70 (-90 + 2 x 80).
    for (Case c : {Case{1.0f, 9.0f}, Case{17.0f, 73.0f}, Case{100.0f, 70.0f}}) {
        SCOPED_TRACE(c.travel);
        SceneObject* ground = SceneObject::Create("ground");
        auto* scroller = ground->AddComponent<DressingScroller>();
        SceneObject* tree = SceneObject::Create("tree", ground->transform());
        tree->transform()->setLocalPosition({2, 0, 10});
        Step();
        ground->transform()->setLocalPosition({0, 0, c.travel});
        Step();
        EXPECT_NEAR(tree->transform()->localPosition().z, c.expect, 1e-4f);
        EXPECT_FLOAT_EQ(tree->transform()->localPosition().x, 2.0f);
        Engine::DestroyImmediate(ground);
        (void)scroller;
    }
    // A node billions of units away in one frame: where a float no longer moves by a span, a
    // wrap a span at a time never ended.
    for (float travel : {1e9f, 1e11f, 3e38f}) {
        SCOPED_TRACE(travel);
        SceneObject* ground = SceneObject::Create("ground");
        auto* scroller = ground->AddComponent<DressingScroller>();
        SceneObject* tree = SceneObject::Create("tree", ground->transform());
        tree->transform()->setLocalPosition({0, 0, 10});
        Step();
        ground->transform()->setLocalPosition({0, 0, travel});
        Step();
        const float z = tree->transform()->localPosition().z;
        EXPECT_GE(z, scroller->behind);
        EXPECT_LT(z, scroller->behind + scroller->span);
        Engine::DestroyImmediate(ground);
    }
}
