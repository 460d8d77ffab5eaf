// Camera projections headless: screen <-> world, rays, viewports and the interface camera.
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Plane.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
// Checks camera math on a headless 540 by 960 screen, so a full-screen camera has its centre at
// pixel (270, 480), with (0, 0) at the bottom left. The fixture builds a camera on its own scene
// object; each test then changes fields on the returned component and reads projections from it
// directly. Frames are stepped only where the screen size changes. Tests that build a camera per
// case destroy it before the next one.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public rhtest::EngineTest {
protected:
    // The tag is what makes Camera::main() find this camera. The scene object holds the component,
    // so destroying the object ends the returned pointer's life.
    Camera* MakeCamera(Vector3 pos = {}, Vector3 euler = {}) {
        auto* o = SceneObject::Create("Main Camera");
        o->tag = "MainCamera";
        o->transform()->setPosition(pos);
        o->transform()->setEulerAngles(euler);
        return o->AddComponent<Camera>();
    }
};
}  // namespace

TEST_F(CameraTest, PerspectiveMapsFrustumEdgesToScreenEdges) {
    Camera* cam = MakeCamera();
    cam->fieldOfView = 90;  // tan(45) = 1: at depth d the view is 2d tall
    const float aspect = 540.0f / 960.0f;
    EXPECT_NEAR(cam->aspect(), aspect, 1e-6f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {270, 480, 5});
    ExpectNear(cam->WorldToScreenPoint({0, 5, 5}), {270, 960, 5});
    // At depth 5 the half height is 5 and the half width is 5 * 0.5625 = 2.8125, so this point is
    // the bottom-left corner of the view.
    ExpectNear(cam->WorldToScreenPoint({-5 * aspect, -5, 5}), {0, 0, 5});
    // Half of the half width is a quarter of the screen right of the centre: 270 + 135 = 405.
    ExpectNear(cam->WorldToScreenPoint({2.5f * aspect, 0, 5}), {405, 480, 5});
}

TEST_F(CameraTest, ScreenAndWorldRoundTripForMovedCameras) {
    struct Case {
        Vector3 pos, euler;
        bool ortho;
        float fov;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, false, 60},
        {{1, 3, -7}, {10, 0, 0}, false, 45},  // the run's camera pitch
        {{-2, 5, 4}, {30, 120, 15}, false, 54},
        {{0, 0, -10}, {0, 0, 0}, true, 60},
        {{3, -1, 2}, {0, 90, 0}, true, 60},
    };
    // Two opposite corners, the centre and two uneven points, each at a different depth from 0.3
    // to 80.
    const Vector3 screens[] = {{0, 0, 1}, {540, 960, 2.5f}, {123, 456, 10}, {270, 480, 0.3f}, {500, 20, 80}};
    for (const Case& c : cases) {
        Camera* cam = MakeCamera(c.pos, c.euler);
        cam->orthographic = c.ortho;
        cam->fieldOfView = c.fov;
        for (Vector3 s : screens) {
            Vector3 w = cam->ScreenToWorldPoint(s);
            // x and y are pixels here, so the tolerance is a fiftieth of a pixel.
            ExpectNear(cam->WorldToScreenPoint(w), s, 2e-2f);
            // The z of a screen point is the distance along the view axis.
            EXPECT_NEAR(Vector3::Dot(w - c.pos, cam->transform()->forward()), s.z, 1e-3f);
        }
        // No frame is stepped in this loop, so the removal has to happen at once rather than at a
        // frame's end.
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, OrthographicCameraMapsPixelsLinearly) {
    Camera* cam = MakeCamera({0, 0, -10});
    cam->orthographic = true;
    // The size is half the view height: 9.6 units over 960 pixels is 0.01 units per pixel.
    cam->orthographicSize = 4.8f;  // 960 px tall: 100 px per unit
    ExpectNear(cam->ScreenToWorldPoint({270, 480, 0}), {0, 0, -10});
    ExpectNear(cam->ScreenToWorldPoint({370, 580, 0}), {1, 1, -10});
    // Depth 10 from a camera at z = -10 gives z = 0. The corner is 270 and 480 pixels from the
    // centre, so 2.7 and 4.8 units.
    ExpectNear(cam->ScreenToWorldPoint({0, 0, 10}), {-2.7f, -4.8f, 0});
    // Without perspective the scale is the same at every depth, so the 123 must not matter.
    EXPECT_NEAR(cam->WorldUnitsPerPixel(123), 0.01f, 1e-6f);
}

TEST_F(CameraTest, RayThroughScreenPointHitsWhatIsDrawnThere) {
    Camera* cam = MakeCamera({0, 2, -5}, {20, 0, 0});
    Vector3 target{0.7f, 0.3f, 3};
    Vector3 s = cam->WorldToScreenPoint(target);
    // s.z holds the target's depth, yet the ray must still start at the near plane, so that z may
    // not move the origin.
    Ray ray = cam->ScreenPointToRay(s);
    EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
    // The ray starts on the near plane and passes through the target.
    EXPECT_NEAR(Vector3::Dot(ray.origin - cam->transform()->position(), cam->transform()->forward()),
                cam->nearClipPlane, 1e-4f);
    // A plane through the target turns the ray into a single point to compare. As the direction
    // has unit length, enter is the distance from the ray's origin.
    Plane plane(Vector3{0, 0, -1}, target);
    float enter = 0;
    ASSERT_TRUE(plane.Raycast(ray, enter));
    ExpectNear(ray.GetPoint(enter), target, 1e-3f);
    // The centre of the screen looks straight ahead.
    ExpectNear(cam->ScreenPointToRay({270, 480, 0}).direction, cam->transform()->forward(), 1e-4f);
}

TEST_F(CameraTest, ViewportRectLimitsThePixelRect) {
    Camera* cam = MakeCamera();
    // The rect is in fractions of the screen: x = 0.5 * 540 = 270 and height = 0.5 * 960 = 480.
    cam->rect = {0.5f, 0.0f, 0.5f, 0.5f};  // bottom-right quarter
    Rect r = cam->pixelRect();
    EXPECT_FLOAT_EQ(r.x, 270);
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.width, 270);
    EXPECT_FLOAT_EQ(r.height, 480);
    // Screen points count from the whole screen's corner, so the centre is 270 + 135 = 405 across
    // and 240 up. Viewport points are relative to the camera's own rect and stay at 0.5.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 4}), {405, 240, 4});
    ExpectNear(cam->WorldToViewportPoint({0, 0, 4}), {0.5f, 0.5f, 4});
}

TEST_F(CameraTest, AspectFollowsTheScreenSize) {
    Camera* cam = MakeCamera();
    platform().setScreenSize(1080, 1920);
    Step();
    // 1080 by 1920 has the same ratio as the starting screen, so only the pixel width proves that
    // this resize arrived. The next size changes the ratio as well.
    EXPECT_EQ(cam->pixelWidth(), 1080);
    EXPECT_NEAR(cam->aspect(), 0.5625f, 1e-6f);
    platform().setScreenSize(900, 1200);
    Step();
    EXPECT_NEAR(cam->aspect(), 0.75f, 1e-6f);
}

TEST_F(CameraTest, CanvasPlaneMatchesScreenPixels) {
    struct Case {
        bool ortho;
        Vector3 pos, euler;
    };
    for (const Case& c : {Case{true, {0, 0, -10}, {0, 0, 0}}, Case{false, {1, 2, 3}, {10, 30, 0}}}) {
        Camera* cam = MakeCamera(c.pos, c.euler);
        cam->orthographic = c.ortho;
        const float distance = 100;
        // The result depends on the projection mode, so orthographic must be set before this call.
        Camera::CanvasPlane plane = cam->ScreenSpaceCanvasPlane(distance);
        ExpectNear(cam->WorldToScreenPoint(plane.position), {270, 480, distance}, 1e-2f);
        // 100 canvas pixels right and 50 up of the centre land 100 and 50 screen pixels away.
        Vector3 p = plane.position + (plane.rotation * Vector3{100, 50, 0}) * plane.unitsPerPixel;
        ExpectNear(cam->WorldToScreenPoint(p), {370, 530, distance}, 2e-2f);
        ExpectNear(cam->ScreenToWorldPoint({370, 530, distance}), p, 1e-2f);
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* ui = SceneObject::Create("UICamera")->AddComponent<Camera>();
    ui->depth = 5;
    // An enabled camera without the tag is no fallback.
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* main = MakeCamera();
    // This camera is created second but has the lower depth, so finding it first in the list shows
    // the order is by depth and not by creation.
    main->depth = -1;
    EXPECT_EQ(Camera::main(), main);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], main);  // drawn first: lower depth
    // Disabling takes effect at once, with no frame stepped, both for main() and for the list.
    main->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}
