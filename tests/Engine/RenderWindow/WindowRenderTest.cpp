// Draws into a real window (Xvfb + Mesa under CTest), reads the pixels back and checks them
// against what the scene and the camera say should be there.
#include <gtest/gtest.h>

#include <cstring>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Input.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Render/TrailRenderer.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/Video/VideoPlayer.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
// The three channels differ from each other and from the colours the tests draw, so a shape that
// was not drawn, or a swapped channel, shows up in the comparison.
const Color kBackground{0.1f, 0.2f, 0.3f, 1};

::testing::AssertionResult ColorNear(Color got, Color want, float tol = 3.0f / 255.0f) {
    // Alpha is left out of the comparison. The default tolerance allows three steps of an 8-bit
    // channel for rounding on the way through the framebuffer.
    if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol &&
        std::fabs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// Gives each test a fresh app in a real 320x480 window, with a camera ten units in front of the
// origin. The tests add objects with Shape(), draw and read back one frame with RenderFrame(),
// then look up the pixel of a world position with At().
class WindowRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ConfigureFromEnvironment(LogLevel::Warning);
        temp_ = std::make_unique<rhtest::TempDir>();
        Application::setPersistentDataPath(temp_->path());
        // RenderSettings is shared by the whole process, so it is reset before and after each
        // test. Otherwise the fog one test turns on would tint the pictures of the next.
        RenderSettings::Reset();
        SdlPlatform::Options o;
        o.width = 320;
        o.height = 480;
        o.title = "render test";
        std::string error;
        auto p = SdlPlatform::Create(o, &error);
        ASSERT_NE(p, nullptr) << error;
        // The raw pointer has to be taken before the move below hands the platform to the app. It
        // is valid only as long as app_ lives.
        platform_ = p.get();
        app_ = std::make_unique<App>(std::move(p));
        auto* camObj = SceneObject::Create("Main Camera");
        camObj->tag = "MainCamera";
        camObj->transform()->setPosition({0, 0, -10});
        cam_ = camObj->AddComponent<Camera>();
        cam_->clearFlags = CameraClearFlags::SolidColor;
        cam_->backgroundColor = kBackground;
    }
    void TearDown() override {
        // The app goes first, and the platform with it, while the temporary directory set as its
        // data path still exists.
        app_.reset();
        RenderSettings::Reset();
    }
    RenderSystem& rs() { return app_->GetSystem<RenderSystem>(); }
    // Draws exactly one frame and returns its pixels. The capture has to be requested before
    // Frame(), and the callback writes into a local, so it has to run within that call. If no
    // capture arrives the buffer comes back empty, which is why callers check empty() before they
    // look at pixels.
    PixelBuffer RenderFrame() {
        PixelBuffer img;
        rs().CaptureNextFrame([&](const PixelBuffer& i) { img = i; });
        app_->Frame();
        return img;
    }
    MeshRenderer* Shape(std::shared_ptr<Mesh> mesh, Vector3 pos, float scale, std::shared_ptr<Material> mat) {
        // The object takes its name from the mesh, so this has to come before the mesh pointer is
        // moved into the filter below.
        auto* o = SceneObject::Create(mesh->name);
        o->transform()->setPosition(pos);
        o->transform()->setLocalScale(Vector3::one() * scale);
        o->AddComponent<MeshFilter>(std::move(mesh));
        return o->AddComponent<MeshRenderer>(std::move(mat));
    }
    // Projects a world point with the current camera and reads the pixel there, shifted by dx and
    // dy in pixels. The camera must not have moved since the frame was drawn, or the pixel belongs
    // to another point.
    Color At(const PixelBuffer& img, Vector3 world, float dx = 0, float dy = 0) {
        Vector3 s = cam_->WorldToScreenPoint(world);
        return img.GetPixel(static_cast<int>(s.x + dx), static_cast<int>(s.y + dy));
    }

    // Declared before app_, so that even without TearDown() the app is destroyed before the
    // directory it was given.
    std::unique_ptr<rhtest::TempDir> temp_;
    std::unique_ptr<App> app_;
    SdlPlatform* platform_ = nullptr;
    Camera* cam_ = nullptr;
};
}  // namespace

TEST_F(WindowRenderTest, OpensAGlWindowOfTheAskedSize) {
    EXPECT_FALSE(platform_->headless());
    EXPECT_EQ(Screen::width(), platform_->drawableWidth());
    EXPECT_GE(platform_->drawableWidth(), 300);
    // Only the proportion is compared, 480 / 320 = 1.5, so a drawable that was scaled equally on
    // both axes still passes.
    EXPECT_NEAR(static_cast<float>(platform_->drawableHeight()) / platform_->drawableWidth(), 1.5f, 0.02f);
    RenderFrame();
    EXPECT_TRUE(rs().drawing());
}

TEST_F(WindowRenderTest, SceneWithBoxTexturedSphereFogTransparencyAndInterface) {
    // A red box, unlit: exactly its colour.
    Vector3 boxPos{-1.5f, 1.5f, 0};
    Shape(Mesh::Box(), boxPos, 1, Material::Create(Shader::Unlit(), Color::red()));

    // A sphere with four colour bands around it; its front (facing the camera, -z) is where the
    // third band meets the fourth.
    const Color bands[4] = {Color::red(), Color::green(), Color::blue(), Color::FromBytes(255, 255, 0)};
    auto tex = std::make_shared<Texture>(4, 1);
    for (int i = 0; i < 4; ++i) tex->SetPixel(i, 0, bands[i]);
    // With linear filtering the colours would blend around each band edge, and the sphere is
    // sampled just six pixels from one.
    tex->linearFilter = false;
    Vector3 spherePos{1.5f, 1.5f, 0};
    Shape(Mesh::Sphere(), spherePos, 2, Material::Create(Shader::Unlit(), Color::white(), tex));

    // A lit white box: ambient plus the default light on its front face.
    Vector3 litPos{-1.5f, -1.5f, 0};
    Shape(Mesh::Box(), litPos, 1, Material::Create(Shader::Lit(), Color::white()));

    // A white quad far away in linear fog.
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1};
    // The shapes near the origin are 9 to 12 units from the camera, short of this start distance,
    // so fog leaves their colours exact. Only the quad at z = 30 is reached by it.
    RenderSettings::fogStartDistance = 15;
    RenderSettings::fogEndDistance = 60;
    Vector3 farPos{0, -6, 30};
    Shape(Mesh::Quad(), farPos, 6, Material::Create(Shader::Unlit(), Color::white()));

    // Two half-transparent quads, the nearer one created first: only sorting draws them right.
    auto blend = [](Color c) {
        auto m = Material::Create(Shader::Unlit(), c);
        m->blendMode = BlendMode::Alpha;
        return m;
    };
    Vector3 nearPos{1.5f, -1.5f, 1}, farGlass{1.5f, -1.5f, 2};
    // The camera is at z = -10, so this blue quad is 11 units away and the red one 12. Drawn in
    // order of creation, red would end up on top.
    Shape(Mesh::Quad(), nearPos, 1, blend(Color(0, 0, 1, 0.5f)));
    Shape(Mesh::Quad(), farGlass, 1, blend(Color(1, 0, 0, 0.5f)));

    // The interface: an image (cyan below, orange above), a glyph-like alpha quad, a clipped quad.
    auto image = std::make_shared<Texture>(1, 2);
    // Row 0 is the bottom row of the texture, matching the uv corners below, where v = 0 belongs
    // to the lower edge.
    image->SetPixel(0, 0, Color(0, 1, 1, 1));
    image->SetPixel(0, 1, Color(1, 0.5f, 0, 1));
    image->linearFilter = false;
    auto glyph = std::make_shared<Texture>(2, 1);
    glyph->SetPixel(0, 0, Color(0, 0, 0, 1));  // only alpha counts for glyphs
    glyph->SetPixel(1, 0, Color(0, 0, 0, 0));
    glyph->linearFilter = false;
    UIDrawList ui;
    // Bottom left, top left, top right, bottom right. The quad lambda writes its corners in the
    // same order, and the two must agree or the image comes out turned or mirrored.
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    auto quad = [](float x0, float y0, float x1, float y1, Vector2 out[4]) {
        out[0] = {x0, y0};
        out[1] = {x0, y1};
        out[2] = {x1, y1};
        out[3] = {x1, y0};
    };
    Vector2 p[4];
    quad(20, 20, 60, 60, p);
    ui.AddQuad(image, p, uv, Color::white());
    quad(100, 20, 140, 40, p);
    // The last argument marks a glyph quad: the colour comes from the tint and only the coverage
    // from the texture. The texels are black, so ink that shows yellow proves that their rgb is
    // ignored. The opaque texel covers x 100 to 120, the clear one 120 to 140.
    ui.AddQuad(glyph, p, uv, Color::FromBytes(255, 255, 0), false, {}, true);
    quad(200, 20, 240, 60, p);
    // Drawn without a texture, so the tint alone gives the colour. The clip rectangle starts at x
    // = 200 and is 20 wide, so it keeps the left half of the quad: 210 is inside, 230 is cut off.
    ui.AddQuad(nullptr, p, uv, Color::green(), true, Rect{200, 20, 20, 40});
    // The provider returns the address of a local list, so the list has to outlive every frame
    // drawn after this.
    rs().AddUIProvider([&]() { return &ui; });

    PixelBuffer img = RenderFrame();
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(img.width, Screen::width());

    // Three pixels from the top left corner, where none of the shapes or interface quads reach.
    EXPECT_TRUE(ColorNear(img.GetPixel(3, img.height - 3), kBackground)) << "background";
    EXPECT_TRUE(ColorNear(At(img, boxPos), Color::red())) << "box";
    // The sphere is scaled to a radius of 1, so its nearest point is one unit in front of its
    // centre. The band edge runs through that point, hence the samples six pixels to either side
    // of it.
    Vector3 front = spherePos + Vector3{0, 0, -1};  // the point of the sphere facing -z
    EXPECT_TRUE(ColorNear(At(img, front, -6, 0), bands[2])) << "sphere left of front";
    EXPECT_TRUE(ColorNear(At(img, front, 6, 0), bands[3])) << "sphere right of front";

    Vector3 L = RenderSettings::defaultLightDirection.normalized();
    // The expected brightness is ambient plus the cosine between the face's normal, (0, 0, -1),
    // and the direction towards the light, clamped at zero for a light from behind. One value
    // serves all three channels, which relies on the default ambient light being grey.
    float lit = RenderSettings::ambientLight.r + std::max(0.0f, Vector3::Dot({0, 0, -1}, -L));
    EXPECT_TRUE(ColorNear(At(img, litPos), Color(lit, lit, lit))) << "lit box front";

    // The quad is 30 - (-10) = 40 units away. Linear fog from 15 to 60 gives (40 - 15) / 45, about
    // 0.56, so white mixed with the 0.5 grey comes to about 0.72.
    float f = RenderSettings::FogFactor(farPos.z - cam_->transform()->position().z);
    // Makes sure the fog is strong enough to tell: with a factor near zero an unfogged white quad
    // would pass the check below.
    ASSERT_GT(f, 0.3f);
    float fogged = 1.0f * (1 - f) + 0.5f * f;
    EXPECT_TRUE(ColorNear(At(img, farPos), Color(fogged, fogged, fogged))) << "fog";

    Color behind = kBackground * 0.5f + Color(1, 0, 0) * 0.5f;
    // Red over the background gives (0.55, 0.1, 0.15), and blue over that (0.275, 0.05, 0.575).
    // The wrong order would give (0.525, 0.05, 0.325), far outside the tolerance.
    Color both = behind * 0.5f + Color(0, 0, 1) * 0.5f;
    EXPECT_TRUE(ColorNear(At(img, nearPos), both, 4.0f / 255)) << "transparent quads back to front";

    EXPECT_TRUE(ColorNear(img.GetPixel(40, 30), Color(0, 1, 1))) << "image bottom";
    // Half intensity falls between the 8-bit values 127 and 128, so this gets one step more
    // tolerance.
    EXPECT_TRUE(ColorNear(img.GetPixel(40, 50), Color(1, 0.5f, 0), 4.0f / 255)) << "image top";
    EXPECT_TRUE(ColorNear(img.GetPixel(110, 30), Color::FromBytes(255, 255, 0))) << "glyph ink";
    EXPECT_TRUE(ColorNear(img.GetPixel(130, 30), kBackground)) << "glyph gap";
    EXPECT_TRUE(ColorNear(img.GetPixel(210, 40), Color::green())) << "inside clip";
    EXPECT_TRUE(ColorNear(img.GetPixel(230, 40), kBackground)) << "outside clip";
}

TEST_F(WindowRenderTest, ParticlesSpritesAndTrailsShowUp) {
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->transform()->setPosition({-1.5f, 1.5f, 0});
    // No speed, no shape, no steady rate and a single burst of one at time zero: exactly one
    // particle that stays on the emitter's position, where it is sampled later.
    ps->main.startSpeed = 0;
    ps->main.startSize = 1.5f;
    ps->main.startColor = Color::red();
    ps->shape.enabled = false;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0.0f, 1}};

    auto* sprite = SceneObject::Create("sprite")->AddComponent<SpriteRenderer>();
    sprite->transform()->setPosition({1.5f, 1.5f, 0});
    auto sp = Sprite::Create(Texture::Solid(Color::green(), 64));
    // 64 texels at 64 per unit make a sprite one unit square.
    sp->pixelsPerUnit = 64;
    sprite->sprite = sp;

    auto* mover = SceneObject::Create("ball");
    auto* trail = mover->AddComponent<TrailRenderer>();
    // The same width at both ends keeps the trail 0.25 to each side of its path wherever it is
    // sampled.
    trail->startWidth = trail->endWidth = 0.5f;
    trail->startColor = trail->endColor = Color::blue();
    for (int i = 0; i <= 10; ++i) {
        mover->transform()->setPosition({-2.0f + 0.4f * static_cast<float>(i), -1.5f, 0});
        // The trail picks up the object's position as frames run, so every move needs its own
        // frame. The eleven positions lead from x = -2 to x = 2, which puts the sample at x = 0
        // well inside the ribbon.
        app_->Frame();
    }
    PixelBuffer img = RenderFrame();
    ASSERT_FALSE(img.empty());
    Color particle = At(img, ps->transform()->position());
    EXPECT_GT(particle.r, 0.8f);
    EXPECT_LT(particle.g, 0.3f);
    EXPECT_TRUE(ColorNear(At(img, sprite->transform()->position()), Color::green()));
    EXPECT_TRUE(ColorNear(At(img, {0, -1.5f, 0}), Color::blue()));
    // 0.7 units above the path, where the ribbon reaches only 0.25.
    EXPECT_TRUE(ColorNear(At(img, {0, -0.8f, 0}), kBackground));  // beyond half the width
}

TEST_F(WindowRenderTest, ScreenshotIsWrittenAsPng) {
    Shape(Mesh::Box(), {0, 0, 0}, 3, Material::Create(Shader::Unlit(), Color::FromBytes(200, 100, 50)));
    std::string path = temp_->file("shot.png");
    bool result = false;
    int calls = 0;
    // The picture is not taken at once but after the given delay, so frames have to run until the
    // callback reports. The callback writes to locals of this test, which stay alive during the
    // loop below.
    rs().RequestScreenshot(path, 0.05, [&](bool ok) {
        result = ok;
        ++calls;
    });
    PixelBuffer frame;
    // Stops at the first callback, or after 120 frames so that a request which is never answered
    // fails instead of hanging. The last captured frame is kept to compare its size with the
    // file's.
    for (int i = 0; i < 120 && calls == 0; ++i) frame = RenderFrame();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(result);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto tex = Texture::FromEncoded(bytes.str());
    // Data that cannot be decoded yields a placeholder texture rather than null, so the sizes and
    // pixels below mean something only after this check.
    ASSERT_FALSE(tex->isPlaceholder());
    EXPECT_EQ(tex->width(), frame.width);
    EXPECT_EQ(tex->height(), frame.height);
    Vector3 c = cam_->WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(ColorNear(tex->GetPixel(static_cast<int>(c.x), static_cast<int>(c.y)),
                          Color::FromBytes(200, 100, 50)));
    EXPECT_TRUE(ColorNear(tex->GetPixel(2, tex->height() - 3), kBackground));
}

namespace {
// Keeps every focus message in the order it came, so a test can check how many there were as well
// as their values.
class FocusProbe : public Component {
public:
    std::vector<bool> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f); }
};
}  // namespace

TEST_F(WindowRenderTest, PlatformEventsBecomeEngineInput) {
    auto* probe = SceneObject::Create("probe")->AddComponent<FocusProbe>();
    app_->Frame();
    const int h = platform_->drawableHeight(), w = platform_->drawableWidth();
    Uint32 windowId = SDL_GetWindowID(platform_->window());
    // SDL_PushEvent copies the event into SDL's queue, so the local may go out of scope. Nothing
    // reaches the engine until the next Frame() reads the queue.
    auto key = [&](SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    };
    key(SDLK_ESCAPE, true);
    key(SDLK_b, true);
    key(SDLK_LEFT, true);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.windowID = windowId;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.x = 10;
    m.button.y = 20;
    SDL_PushEvent(&m);
    SDL_Event t{};
    t.type = SDL_FINGERDOWN;
    t.tfinger.fingerId = 777;
    // SDL gives finger positions as fractions of the window, with y measured from the top. A
    // quarter down from the top is therefore expected at h * 0.75 from the bottom.
    t.tfinger.x = 0.5f;
    t.tfinger.y = 0.25f;
    SDL_PushEvent(&t);
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = windowId;
    const char* dropped = "/tmp/a song.mp3";
    // The receiver of a drop event releases the name with SDL_free, so it has to come from
    // SDL_malloc. A string literal or a new[] buffer would not do.
    drop.drop.file = static_cast<char*>(SDL_malloc(std::strlen(dropped) + 1));
    std::memcpy(drop.drop.file, dropped, std::strlen(dropped) + 1);
    SDL_PushEvent(&drop);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = windowId;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    // One frame takes in the whole queue, so all the checks below look at the state of that single
    // frame.
    app_->Frame();

    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));  // the device back key
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
    EXPECT_TRUE(Input::GetKey(KeyCode::LeftArrow));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The position is the centre of the pixel: 10 + 0.5 from the left, and from the bottom h - 20
    // - 0.5.
    EXPECT_NEAR(Input::mousePosition().x, 10.5f, 1e-3f);
    EXPECT_NEAR(Input::mousePosition().y, static_cast<float>(h) - 20.5f, 1e-3f);  // origin bottom-left
    // The held left mouse button counts as a touch too and takes index 0, so the real finger comes
    // second.
    ASSERT_EQ(Input::touchCount(), 2);
    Touch finger = Input::GetTouch(1);
    // SDL's own id, 777, is replaced by a small number of the engine's.
    EXPECT_EQ(finger.fingerId, 1);
    EXPECT_NEAR(finger.position.x, w * 0.5f, 1e-3f);
    EXPECT_NEAR(finger.position.y, h * 0.75f, 1e-3f);
    // Exactly one message: a repeated loss of focus, or a gain in either frame, would fail here as
    // well.
    EXPECT_EQ(probe->seen, std::vector<bool>{false});
    EXPECT_FALSE(Application::isFocused);
    EXPECT_EQ(Input::droppedFiles(), std::vector<std::string>{"/tmp/a song.mp3"});

    // The release comes after the focus was lost and must still be reported in the frame that
    // reads it.
    key(SDLK_ESCAPE, false);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    app_->Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // Closing the window only sets a request that the app's owner can read. It does not end the
    // process, so the test carries on.
    EXPECT_TRUE(app_->quitRequested());
}

TEST(WindowContextTest, DesktopCoreContextDrawsTheSameShaders) {
    Log::ConfigureFromEnvironment(LogLevel::Warning);
    rhtest::TempDir temp;
    Application::setPersistentDataPath(temp.path());
    SdlPlatform::Options o;
    o.width = 160;
    o.height = 240;
    // The choice of GL flavour is made when the platform is created, so this test builds its own
    // app instead of using the fixture. The isGles() check below catches a fall back to GLES,
    // which would leave the desktop shaders untested.
    o.preferGles = false;
    std::string error;
    auto p = SdlPlatform::Create(o, &error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_FALSE(p->isGles());
    App app(std::move(p));
    auto* camObj = SceneObject::Create("cam");
    camObj->transform()->setPosition({0, 0, -5});
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = kBackground;
    auto* box = SceneObject::Create("box");
    box->AddComponent<MeshFilter>(Mesh::Box());
    box->AddComponent<MeshRenderer>(Material::Create(Shader::Unlit(), Color::green()));
    PixelBuffer img;
    app.GetSystem<RenderSystem>().CaptureNextFrame([&](const PixelBuffer& i) { img = i; });
    app.Frame();
    ASSERT_TRUE(app.GetSystem<RenderSystem>().drawing());
    Vector3 c = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(ColorNear(img.GetPixel(static_cast<int>(c.x), static_cast<int>(c.y)), Color::green()));
    EXPECT_TRUE(ColorNear(img.GetPixel(2, 2), kBackground));
}

TEST_F(WindowRenderTest, PlayingVideoShowsThroughARawImage) {
    // RH_BIN_DIR comes from the build. The root has to be set before Load() below, which names the
    // video relative to it.
    Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
    auto* root = SceneObject::CreateWith<RectTransform>("Canvas");
    root->AddComponent<Canvas>();
    auto* go = SceneObject::CreateWith<RectTransform>("video", root->transform());
    auto* rt = static_cast<RectTransform*>(go->transform());
    // Anchors at opposite corners with no extra size stretch the image over the whole canvas. A
    // fraction of the screen is then the same fraction of the texture, which is what lets the
    // matches lambda compare the two.
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({0, 0});
    auto* raw = go->AddComponent<RawImage>();
    auto* video = go->AddComponent<VideoPlayer>();
    video->setWaitForFrames(true);  // a real clock, but pictures that depend only on it
    ASSERT_TRUE(video->Load("Video/promo"));
    // Handed over only once: after the jump in time the image has to show the new pictures without
    // another call.
    raw->setTexture(video->texture());
    video->Play();
    // The screen shows the texture: compare a spot of both, then again once the pictures moved on.
    auto matches = [&](const PixelBuffer& img) {
        const Texture& t = *video->texture();
        const float fx = 0.5f, fy = 0.82f;  // the title area of the first card
        return ColorNear(img.GetPixel(static_cast<int>(fx * img.width), static_cast<int>(fy * img.height)),
                         t.GetPixel(static_cast<int>(fx * t.width()), static_cast<int>(fy * t.height())),
                         12.0f / 255);
    };
    for (int i = 0; i < 10; ++i) app_->Frame();
    PixelBuffer first = RenderFrame();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(matches(first));
    // Jumps far ahead, and the few frames after it give the player time to bring its texture up to
    // the new position.
    video->setTime(20.0);
    for (int i = 0; i < 3; ++i) app_->Frame();
    PixelBuffer later = RenderFrame();
    EXPECT_TRUE(matches(later));
    // A video stuck on one picture would pass both comparisons above. This shows that the picture
    // really changed.
    EXPECT_NE(first.rgba, later.rgba);
}
