/*
 * Checks how anchors, pivots, offsets and sizes become local and world rectangles, and how screen
 * points map back into them. Most expected numbers are worked out by hand from a parent of known
 * size, with y growing upwards. Tests that resize the parent call ForceUpdateRectTransforms on the
 * children before reading them. The later tests put a rectangle on a canvas, first an overlay one
 * measured in screen pixels, then one held in front of a camera, and expect the same 0.75 pixels
 * per design unit from both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Math/Quaternion.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/RectTransformUtility.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// Uses EXPECT rather than ASSERT so that a failure on x still reports y. The tolerance is
// absolute, in the units of the values compared.
void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

void ExpectRect(Rect r, Rect e) {
    EXPECT_NEAR(r.x, e.x, 1e-3f);
    EXPECT_NEAR(r.y, e.y, 1e-3f);
    EXPECT_NEAR(r.width, e.width, 1e-3f);
    EXPECT_NEAR(r.height, e.height, 1e-3f);
}

Vector2 Local(RectTransform* rt) {
    return {rt->localPosition().x, rt->localPosition().y};
}

class RectTransformTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // A 400x200 parent centred on its pivot, outside any canvas.
        parent = MakeRect("parent", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    }
    // Its edges lie at x = -200 and 200 and y = -100 and 100, and the expected values below are
    // counted from these. Changing its size, pivot or position changes nearly every number in the
    // tests that use it.
    RectTransform* parent = nullptr;
};

// expectedLocal is where the pivot lands, measured from the parent's pivot. expectedRect is
// measured from the rectangle's own pivot, so its x and y are minus the pivot fraction times the
// size: pivot 0.5 with width 100 gives x = -50.
struct LayoutCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Vector2 expectedLocal;
    Rect expectedRect;
};

// The size is the anchors' span of the parent plus the size given, and the pivot sits at pos from
// the matching point between the anchors. For the horizontal band, the width is 400 - 40 = 360 and
// the height 0 + 60 = 60. With its pivot on the top edge the rectangle reaches from y = -60 to 0,
// and the pivot itself is at (0, 0 + 30).
TEST_F(RectTransformTest, AnchorsAndPivotPlaceTheRectangle) {
    const LayoutCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 50},
         {10, 20},
         {-50, -25, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {-195, -95}, {0, 0, 10, 10}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {0, 0},
         {-190, -95, 380, 190}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {190, 90}, {-50, -50, 50, 50}},
        {"horizontal band, top pivot",
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 1},
         {0, 30},
         {-40, 60},
         {0, 30},
         {-180, -60, 360, 60}},
        {"quarter-to-three-quarter column",
         {0.25f, 0},
         {0.75f, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         {-100, -100},
         {0, 0, 200, 200}},
    };
    for (const auto& c : cases) {
        // Names the failing row, since all rows share the same three checks.
        SCOPED_TRACE(c.name);
        auto* rt = MakeRect(c.name, parent, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
        ExpectNear(Local(rt), c.expectedLocal);
        ExpectRect(rt->rect(), c.expectedRect);
        ExpectNear(rt->anchoredPosition(), c.pos);
    }
}

TEST_F(RectTransformTest, OffsetsAreTheCornersRelativeToTheAnchors) {
    auto* rt = MakeRect("stretch", parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10});
    // With the pivot at the centre, the -20 x -10 size delta is split evenly: the lower left
    // corner moves in by (10, 5) and the upper right by (-10, -5).
    ExpectNear(rt->offsetMin(), {10, 5});
    ExpectNear(rt->offsetMax(), {-10, -5});
    // Each setter moves one corner and must leave the opposite one alone, so both offsets are read
    // only after both writes.
    rt->setOffsetMin({30, 0});
    rt->setOffsetMax({0, -40});
    ExpectNear(rt->offsetMin(), {30, 0});
    ExpectNear(rt->offsetMax(), {0, -40});
    // Left edge 30 in from the parent's left, top edge 40 down from its top.
    Vector3 corners[4];
    // Corners run from bottom left to top left, top right and bottom right. They are relative to
    // the pivot, so localPosition is added to get parent space.
    rt->GetLocalCorners(corners);
    EXPECT_NEAR(rt->localPosition().x + corners[0].x, -200 + 30, 1e-3f);
    EXPECT_NEAR(rt->localPosition().y + corners[1].y, 100 - 40, 1e-3f);
}

TEST_F(RectTransformTest, ParentResizeKeepsTheAnchoredPosition) {
    auto* rt = MakeRect("corner", parent, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    auto* band = MakeRect("band", parent, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 20});
    // The parent's corner moves to (300, 150), so the child 10 units inside it lands at (290,
    // 140). The band's anchors span the full width, so it widens from 400 to 600 and follows the
    // bottom edge to y = -150.
    parent->setSizeDelta({600, 300});
    rt->ForceUpdateRectTransforms();
    band->ForceUpdateRectTransforms();
    ExpectNear(Local(rt), {290, 140});
    ExpectNear(rt->anchoredPosition(), {-10, -10});
    EXPECT_NEAR(band->rect().width, 600, 1e-3f);
    ExpectNear(Local(band), {0, -150});
}

TEST_F(RectTransformTest, LocalPositionWrittenThroughTheTransformBecomesTheAnchoredPosition) {
    auto* rt = MakeRect("c", parent, {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10});
    rt->setLocalPosition({-150, -50, 7});
    // The anchor is the parent's bottom left corner (-200, -100), so the local point (-150, -50)
    // is (50, 50) away from it.
    ExpectNear(rt->anchoredPosition(), {50, 50});
    EXPECT_FLOAT_EQ(rt->anchoredPosition3D().z, 7);
    // The edit survives a resize of the parent as an anchored position, not a local one.
    parent->setSizeDelta({800, 200});
    // At 800 wide the anchor corner is at x = -400, and -400 + 50 gives -350. The height is
    // unchanged, so y stays at -50.
    rt->ForceUpdateRectTransforms();
    ExpectNear(Local(rt), {-350, -50});
    EXPECT_FLOAT_EQ(rt->localPosition().z, 7);
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPositionOrAnchoredPosition) {
    auto* other = MakeRect("other", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 0}, {100, 100});
    auto* a = MakeRect("a", parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, {20, 20}, {10, 10});
    auto* b = MakeRect("b", parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, {20, 20}, {10, 10});
    Vector3 worldA = a->position();
    // With true the world position is kept and the anchored position is recomputed; with false, as
    // for b below, the anchored position is kept and the object moves with its new parent.
    a->SetParent(other, true);
    EXPECT_NEAR(a->position().x, worldA.x, 1e-3f);
    EXPECT_NEAR(a->position().y, worldA.y, 1e-3f);
    // (-180, -80) in world; other's bottom-left is at (950, -50).
    ExpectNear(a->anchoredPosition(), {-180 - 950, -80 + 50});
    b->SetParent(other, false);
    ExpectNear(b->anchoredPosition(), {20, 20});
    ExpectNear(Local(b), {-50 + 20, -50 + 20});
}

TEST_F(RectTransformTest, EdgeInsetsAndSizesAlongTheAnchors) {
    auto* rt = MakeRect("r", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    // The inset is measured inwards from the named edge: left runs from -200 + 10 = -190 to -90,
    // and top from 100 - 5 = 95 down to 55. The two calls act on separate axes, so the second must
    // not undo the first.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 100);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 5, 40);
    Vector3 c[4];
    rt->GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, -190, 1e-3f);
    EXPECT_NEAR(c[2].x, -90, 1e-3f);
    EXPECT_NEAR(c[2].y, 95, 1e-3f);
    EXPECT_NEAR(c[0].y, 55, 1e-3f);

    auto* s = MakeRect("s", parent, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The anchors span half of 400, that is 200, so a width of 150 is stored as a size delta of
    // 150 - 200 = -50.
    s->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    EXPECT_NEAR(s->rect().width, 150, 1e-3f);
    EXPECT_NEAR(s->sizeDelta().x, -50, 1e-3f);
}

TEST_F(RectTransformTest, WorldCornersFollowScaleAndRotation) {
    auto* rt = MakeRect("r", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 0}, {40, 20});
    rt->setLocalScale({2, 2, 1});
    rt->setLocalRotation(Quaternion::Euler(0, 0, 90));
    Vector3 c[4];
    rt->GetWorldCorners(c);
    // Pivot at (100, 0); the 80x40 scaled box turned a quarter counter-clockwise.
    EXPECT_NEAR(c[0].x, 100, 1e-3f);
    EXPECT_NEAR(c[0].y, 0, 1e-3f);
    // The far corner (40, 20) doubles to (80, 40), and a quarter turn takes it to (-40, 80) from
    // the pivot.
    EXPECT_NEAR(c[2].x, 100 - 40, 1e-3f);
    EXPECT_NEAR(c[2].y, 80, 1e-3f);
}

TEST_F(RectTransformTest, OverlayCanvasMapsScreenPixelsToLocalPoints) {
    Canvas* canvas = MakeCanvas("Canvas", true);  // 540x960 screen, 720x1280 design: scale 0.75
    EXPECT_NEAR(canvas->scaleFactor(), 0.75f, 1e-5f);
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 720, 1e-3f);
    EXPECT_NEAR(canvas->rectTransform()->rect().height, 1280, 1e-3f);
    auto* rt = MakeRect("r", canvas->transform(), {0, 1}, {0, 1}, {0, 1}, {20, -40}, {200, 100});
    Vector3 c[4];
    rt->GetWorldCorners(c);
    ExpectNear({c[1].x, c[1].y}, {15, 930});   // top-left: 20 and 40 design units in, at 0.75
    ExpectNear({c[3].x, c[3].y}, {165, 855});  // bottom-right
    Vector2 local;
    // An overlay canvas has no camera, hence the null view. x is 90 / 0.75 = 120, less the 20
    // margin; y is (960 - 892.5) / 0.75 = 90 below the top, less the 40 margin. That is the
    // rectangle's centre, (100, -50) from its top left pivot.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {90, 892.5f}, nullptr, local));
    ExpectNear(local, {100, -50});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {16, 929}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {14, 929}, nullptr));
}

// The parameter selects an orthographic (true) or perspective (false) camera; both must give the
// same screen results.
class CameraCanvasTest : public UITest, public ::testing::WithParamInterface<bool> {};

TEST_P(CameraCanvasTest, ScreenPointsMapThroughTheCanvasCamera) {
    const bool ortho = GetParam();
    auto* camObj = SceneObject::Create("UICamera");
    // Placed off the origin so that a conversion that ignored the camera's position would give
    // wrong points.
    camObj->transform()->setPosition({3, -2, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = ortho;
    cam->orthographicSize = 6;
    cam->fieldOfView = 50;
    Canvas* canvas = MakeCanvas("Canvas", true);
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->setWorldCamera(cam);
    canvas->planeDistance = 5;
    // The canvas is laid out again after its mode, camera and distance are set, so that the
    // position read next reflects them.
    Canvas::ForceUpdateCanvases();

    // The canvas fills the view on its plane, 5 units in front of the camera.
    EXPECT_NEAR(canvas->transform()->position().z, -5, 1e-3f);
    auto* rt =
        MakeRect("r", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 200}, {80, 80});
    RenderView view = cam->MakeView();
    // Design units at 0.75 pixels each from the screen's centre, as on an overlay canvas.
    Vector2 screen = RectTransformUtility::WorldToScreenPoint(&view, rt->position());
    ExpectNear(screen, {270 + 75, 480 + 150}, 1e-2f);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {270 + 75 + 15, 480 + 150 - 30},
                                                                         &view, local));
    ExpectNear(local, {20, -40}, 1e-2f);
    // The 80 unit width covers 60 pixels, so the right edge is 30 pixels from the centre: 29 is
    // inside and 31 outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270 + 75 + 29, 480 + 150}, &view));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {270 + 75 + 31, 480 + 150}, &view));
    // Game code passes the camera component itself.
    Vector2 viaCamera;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {270 + 75 + 15, 480 + 150 - 30},
                                                                         cam, viaCamera));
    ExpectNear(viaCamera, local, 1e-4f);
    // The camera's own conversion agrees with the canvas plane.
    Vector3 w = cam->ScreenToWorldPoint({270 + 75, 480 + 150, 5});
    // The third component passed above is the distance in front of the camera, equal to
    // planeDistance, so the point comes back on the canvas plane.
    EXPECT_NEAR(w.x, rt->position().x, 1e-3f);
    EXPECT_NEAR(w.y, rt->position().y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(OrthographicAndPerspective, CameraCanvasTest, ::testing::Bool());

}  // namespace
