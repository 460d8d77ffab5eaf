// The render system headless: what each camera would draw, in which order, and the hand-over
// of the interface and screenshots when there is no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
// Builds scenes of unit boxes, steps the engine and reads back what the render system chose to
// draw, in what order and with what counts. The camera from SetUp stands at z = -10 and looks
// towards +z, so a box at z is z + 10 away. Draw order and statistics describe the last frame, so
// each change to the scene needs a step before it can be checked. Destroy works at the end of a
// frame, so those tests step twice.
class RenderSystemTest : public rhtest::EngineTest {
protected:
    // The base SetUp has to come first, since scene objects and components need the engine it
    // prepares.
    void SetUp() override {
        EngineTest::SetUp();
        auto* o = SceneObject::Create("Main Camera");
        o->transform()->setPosition({0, 0, -10});
        cam = o->AddComponent<Camera>();
    }
    MeshRenderer* Box(const char* name, Vector3 pos, std::shared_ptr<Material> mat) {
        auto* o = SceneObject::Create(name);
        o->transform()->setPosition(pos);
        o->AddComponent<MeshFilter>(Mesh::Box());
        return o->AddComponent<MeshRenderer>(std::move(mat));
    }
    std::vector<std::string> DrawnNames() {
        std::vector<std::string> out;
        for (const Renderer* r : rs().lastDrawOrder()) out.push_back(r->gameObject()->name());
        return out;
    }
    RenderSystem& rs() { return app().GetSystem<RenderSystem>(); }
    Camera* cam = nullptr;
};
using Names = std::vector<std::string>;
}  // namespace

TEST_F(RenderSystemTest, HeadlessBuildsFramesWithoutDrawing) {
    Box("a", {0, 0, 0}, nullptr);
    Step();
    EXPECT_FALSE(rs().drawing());
    EXPECT_EQ(rs().lastFrameStats().cameras, 1);
    // A box with a null material still counts as drawn.
    EXPECT_EQ(rs().lastFrameStats().drawCalls, 1);
}

TEST_F(RenderSystemTest, TransparentObjectsDrawBackToFrontAfterOpaqueOnes) {
    auto glass = Material::Create("Particles");
    auto solid = Material::Create("Lit");
    // The boxes are created in mixed order, so the expected names can come only from sorting.
    Box("glassNear", {0, 0, -2}, glass);
    Box("solidFar", {0.5f, 0, 5}, solid);
    Box("glassFar", {0, 0, 8}, glass);
    Box("solidNear", {-0.5f, 0, 0}, solid);
    Box("glassMid", {0, 0, 3}, glass);
    Step();
    // Opaque boxes go front to back, at distances 10 and 15. Transparent ones follow from the
    // farthest, at 18, 13 and 8, so that each blends over what is behind it.
    EXPECT_EQ(DrawnNames(), (Names{"solidNear", "solidFar", "glassFar", "glassMid", "glassNear"}));
    EXPECT_EQ(rs().lastFrameStats().transparent, 3);

    // Moving the camera past them turns the order around.
    cam->transform()->setPosition({0, 0, 20});
    cam->transform()->setEulerAngles({0, 180, 0});
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"solidFar", "solidNear", "glassNear", "glassMid", "glassFar"}));
}

TEST_F(RenderSystemTest, SortingOrderComesBeforeDistanceAndQueueBeforeBoth) {
    auto glass = Material::Create("Particles");
    auto late = Material::Create("Particles");
    late->setRenderQueue(RenderQueue::Transparent + 100);
    // Back to front would put "far" first, but the sorting order of -1 comes before distance.
    Box("near", {0, 0, 0}, glass)->sortingOrder = -1;
    Box("far", {0, 0, 6}, glass);
    // This has the lowest sorting order and is the farthest away, yet its later queue puts it
    // last.
    Box("overlay", {0, 0, 9}, late)->sortingOrder = -5;
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"near", "far", "overlay"}));
}

TEST_F(RenderSystemTest, CullsWhatTheCameraCannotSee) {
    Box("inFront", {0, 0, 0}, nullptr);
    Box("behind", {0, 0, -20}, nullptr);
    Box("farAway", {0, 0, 2000}, nullptr);
    Box("offToTheSide", {50, 0, 0}, nullptr);
    // The box reaches from y = 5.2 to 6.2, so culling has to go by its bounds: part of it is in
    // view and it must stay.
    Box("edge", {0, 5.7f, 0}, nullptr);  // straddles the top of the view
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"inFront", "edge"}));
    // The three missing boxes are behind the camera, beyond its far plane and outside its side.
    EXPECT_EQ(rs().lastFrameStats().culled, 3);
}

TEST_F(RenderSystemTest, RenderersComingAndGoingInAnyOrderAreEachDrawnOnce) {
    // Registration swaps the last renderer into a freed slot; removals made while a frame is
    // drawn wait for its end. Neither may lose, repeat or keep a renderer.
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 12; ++i)
        boxes.push_back(Box(("b" + std::to_string(i)).c_str(), {0, 0, float(i)}, nullptr));
    Step();
    EXPECT_EQ(DrawnNames().size(), 12u);
    // This frees slots at the start, in the middle and at the end of the list in three different
    // ways. Box 3 leaves and comes back within the same frame and must not be listed twice.
    boxes[0]->setEnabled(false);
    boxes[5]->gameObject()->SetActive(false);
    Destroy(boxes[11]->gameObject());
    boxes[3]->setEnabled(false);
    boxes[3]->setEnabled(true);
    Step();
    Step();
    Names drawn = DrawnNames();
    // Names sort as text, which puts "b10" between "b1" and "b2".
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (Names{"b1", "b10", "b2", "b3", "b4", "b6", "b7", "b8", "b9"}));
    EXPECT_FALSE(boxes[0]->isVisible());
    EXPECT_TRUE(boxes[1]->isVisible());
    boxes[0]->setEnabled(true);
    boxes[5]->gameObject()->SetActive(true);
    Step();
    // All but the destroyed box 11 are back: 12 - 1 = 11. The registered list has to agree, or a
    // dead or doubled entry would be left in it.
    EXPECT_EQ(DrawnNames().size(), 11u);
    EXPECT_EQ(rs().renderers().size(), 11u);
}

TEST_F(RenderSystemTest, AMeshFilterAddedOrRemovedAfterTheRendererIsSeen) {
    auto* o = SceneObject::Create("late");
    auto* r = o->AddComponent<MeshRenderer>();
    Step();
    // A renderer with no mesh filter has no mesh, so it is registered but not drawn.
    EXPECT_TRUE(DrawnNames().empty());
    auto* f = o->AddComponent<MeshFilter>(Mesh::Box());
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"late"}));
    // The filter is still there for the frame of the first step; the second step is the first one
    // without it.
    Destroy(f);
    Step();
    Step();
    EXPECT_TRUE(DrawnNames().empty());
    EXPECT_FALSE(r->isVisible());
}

TEST_F(RenderSystemTest, HiddenDisabledAndDestroyedRenderersAreNotDrawn) {
    auto* a = Box("a", {0, 0, 0}, nullptr);
    auto* b = Box("b", {0, 0, 1}, nullptr);
    auto* c = Box("c", {0, 0, 2}, nullptr);
    Step();
    EXPECT_EQ(DrawnNames().size(), 3u);
    EXPECT_TRUE(a->isVisible());
    a->setEnabled(false);
    b->gameObject()->SetActive(false);
    Destroy(c->gameObject());
    Step();  // c goes at the end of this frame
    Step();
    EXPECT_TRUE(DrawnNames().empty());
    // Visibility must be reset for a disabled renderer and not keep its value from the last frame
    // that drew it.
    EXPECT_FALSE(a->isVisible());
    b->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"b"}));
}

TEST_F(RenderSystemTest, CamerasDrawInDepthOrderAndOnlyTheirLayers) {
    auto* uiObj = SceneObject::Create("UICamera");
    auto* ui = uiObj->AddComponent<Camera>();
    ui->depth = 10;
    // Masks hold one bit per layer. This camera sees only layer 5 and the other one sees all
    // except layer 5, so each box is drawn by exactly one of them.
    ui->cullingMask = 1 << 5;
    ui->transform()->setPosition({0, 0, -10});
    cam->depth = 0;
    cam->cullingMask = ~(1 << 5);
    Box("world", {0, 0, 0}, nullptr);
    // Both boxes stand at the same place and both cameras look at it, so only the masks tell them
    // apart.
    Box("badge", {0, 0, 0}, nullptr)->gameObject()->layer = 5;
    Step();
    EXPECT_EQ(rs().lastFrameStats().cameras, 2);
    EXPECT_EQ(DrawnNames(), (Names{"world", "badge"}));
    // The list joins the cameras' draws in depth order, so a depth below 0 moves "badge" to the
    // front.
    ui->depth = -1;
    Step();
    EXPECT_EQ(DrawnNames(), (Names{"badge", "world"}));
}

TEST_F(RenderSystemTest, ParticlesAndSpritesAreDrawnOnlyWhenThereIsSomethingToShow) {
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 0;
    ps->main.playOnAwake = false;
    auto* sprite = SceneObject::Create("sprite")->AddComponent<SpriteRenderer>();
    sprite->sprite = Sprite::Create(Texture::Solid(Color::red(), 50));
    // The sprite has a texture but no alpha, so drawing it would show nothing.
    sprite->color = Color::clear();
    Step();
    EXPECT_TRUE(DrawnNames().empty());
    // Emit adds particles even though the system was never played, and particles are all the
    // renderer needs to be drawn.
    ps->Emit(3);
    sprite->color = Color::white();
    Step();
    EXPECT_EQ(DrawnNames().size(), 2u);
}

TEST_F(RenderSystemTest, InterfaceListsFromProvidersAndSubmissions) {
    UIDrawList list;
    Vector2 pos[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    list.AddQuad(nullptr, pos, uv, Color::white());
    list.AddQuad(nullptr, pos, uv, Color::white());
    int calls = 0;
    // The provider hands out a pointer to a list it keeps, so that list has to live until the
    // provider is removed.
    int id = rs().AddUIProvider([&]() -> const UIDrawList* {
        ++calls;
        return &list;
    });
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rs().lastFrameStats().uiCommands, 1);  // merged: same texture
    // Two quads of two triangles each give 2 * 6 = 12 vertices.
    EXPECT_EQ(rs().lastFrameStats().uiVertices, 12);

    rs().SubmitUI(list);
    Step();
    // The submitted list is added to the provider's: 12 + 12 = 24.
    EXPECT_EQ(rs().lastFrameStats().uiVertices, 24);
    Step();  // submissions last one frame
    EXPECT_EQ(rs().lastFrameStats().uiVertices, 12);

    rs().RemoveUIProvider(id);
    // A provider that throws costs only its own list. The step still completes and the message
    // ends up in the log.
    rs().AddUIProvider([]() -> const UIDrawList* { throw std::runtime_error("broken canvas"); });
    rhtest::LogCapture log;
    Step();
    EXPECT_EQ(rs().lastFrameStats().uiVertices, 0);
    EXPECT_TRUE(log.Contains("broken canvas"));
}

TEST_F(RenderSystemTest, ScreenshotsFailCleanlyWithoutAWindow) {
    rhtest::TempDir dir;
    std::string path = dir.file("shot.png");
    int calls = 0;
    // Starting at true means that only the callback can make this false.
    bool result = true;
    rs().RequestScreenshot(path, 0.5, [&](bool ok) {
        ++calls;
        result = ok;
    });
    bool captured = false;
    // With no window there are no pixels to read, but the callback still has to run, with an empty
    // image, so that nobody waits for it forever.
    rs().CaptureNextFrame([&](const PixelBuffer& img) { captured = img.empty(); });
    Step();
    EXPECT_TRUE(captured);
    EXPECT_EQ(calls, 0);  // not due yet
    EXPECT_TRUE(rs().screenshotPending());
    rhtest::LogCapture log;
    // The delay is over after this. The request must end with one failed callback, leave nothing
    // pending and create no file.
    StepSeconds(0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
    EXPECT_FALSE(rs().screenshotPending());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log.Contains("no window"));
}
