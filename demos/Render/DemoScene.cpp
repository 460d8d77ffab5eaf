/*
 * Fills the active scene with objects for two pictures: a load of adjustable size for measuring,
 * and a fixed view of the track. Both builders create their camera first, then the 3D objects
 * through the small helpers Shape and Sparkles, and append interface quads to the caller's draw
 * list through AddRect. The scene objects are left in the scene, while the quads show only if the
 * caller hands the list to the renderer. BuildShowcase also changes the global fog settings, which
 * stay changed afterwards.
 */
#include "demos/Render/DemoScene.h"

#include <cmath>

#include "Art/KidModel.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Render/TrailRenderer.h"
#include "Engine/Resources/Resources.h"

using namespace Engine;

namespace {
Camera* MakeCamera(Vector3 pos, Vector3 euler, Color bg) {
    auto* o = SceneObject::Create("Main Camera");
    o->tag = "MainCamera";
    o->transform()->setPosition(pos);
    o->transform()->setEulerAngles(euler);
    auto* cam = o->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = bg;
    return cam;
}

// Names the object after its mesh, so `mesh` must not be null. The position is set in world space,
// the scale relative to the parent.
MeshRenderer* Shape(const std::shared_ptr<Mesh>& mesh, Vector3 pos, Vector3 scale,
                    std::shared_ptr<Material> mat, Transform* parent = nullptr) {
    auto* o = SceneObject::Create(mesh->name, parent);
    o->transform()->setPosition(pos);
    o->transform()->setLocalScale(scale);
    o->AddComponent<MeshFilter>(mesh);
    return o->AddComponent<MeshRenderer>(std::move(mat));
}

// A rounded panel texture: white with soft edges, as interface sprites look.
std::shared_ptr<Texture> PanelTexture(Color c) {
    // The colour comes from `c`; only alpha varies. dx and dy measure how far a pixel's centre
    // lies outside the inner 16 x 16 square, and alpha falls to 0 at 8 pixels from it, which
    // rounds the corners. Midway along an edge, x = 0 gives dx = 7.5 and alpha 0.5, while x = 1
    // gives 6.5 and full alpha. In the corner both are 7.5, the distance is 10.6 and alpha is 0.
    const int n = 32;
    auto t = std::make_shared<Texture>(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = std::max(0.0f, std::fabs(x + 0.5f - n / 2.0f) - (n / 2.0f - 8)),
                  dy = std::max(0.0f, std::fabs(y + 0.5f - n / 2.0f) - (n / 2.0f - 8));
            float a = std::clamp(8.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            t->SetPixel(x, y, c.WithAlpha(a * c.a));
        }
    return t;
}

void AddRect(UIDrawList& ui, const std::shared_ptr<Texture>& tex, float x, float y, float w, float h,
             Color c) {
    // Corners and texture coordinates run in the same order and must stay paired, or the picture
    // twists.
    const Vector2 pos[4] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ui.AddQuad(tex, pos, uv, c);
}

// `rate` is particles per second. With lives of 0.6 to 1.2 seconds, a rate of 20 keeps at most
// about 24 alive. A rate of 0 leaves an emitter that needs a burst to show anything.
ParticleSystem* Sparkles(Vector3 pos, Color c, float rate) {
    auto* o = SceneObject::Create("sparkles");
    o->transform()->setPosition(pos);
    o->transform()->setEulerAngles({-90, 0, 0});  // emit upwards
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main.startLifetime = {0.6f, 1.2f};
    ps->main.startSpeed = {0.5f, 1.5f};
    ps->main.startSize = {0.05f, 0.15f};
    ps->main.startColor = {c, Color::white()};
    ps->emission.rateOverTime = rate;
    ps->shape.shapeType = ParticleSystem::ShapeType::Cone;
    ps->shape.radius = 0.3f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color::white().WithAlpha(0);
    ps->sharedMaterial()->blendMode = BlendMode::Additive;
    return ps;
}
}  // namespace

// A count of 0 leaves its part out, as the loop does not run.
void DemoScene::BuildBenchScene(int boxes, int particleSystems, int uiQuads, UIDrawList& ui) {
    MakeCamera({0, 6, -14}, {20, 0, 0}, Color(0.12f, 0.14f, 0.2f));
    // Three materials are shared by the boxes, so more boxes do not mean more materials.
    std::shared_ptr<Material> mats[3] = {Material::Create(Shader::Lit(), Color(0.2f, 0.5f, 1)),
                                         Material::Create(Shader::Lit(), Color(1, 0.3f, 0.3f)),
                                         Material::Create(Shader::Lit(), Color(1, 0.85f, 0.2f))};
    const int cols = 15;
    for (int i = 0; i < boxes; ++i) {
        // Rows of 15 going away from the camera. Box 17 is column 2 of row 1: x = 2 - 7.5 = -5.5,
        // placed at -6.6, and z = 1, placed at 1.2. As 15 divides by 3, each column keeps one
        // colour.
        float x = static_cast<float>(i % cols) - cols / 2.0f, z = static_cast<float>(i / cols);
        Shape(Mesh::Box(), {x * 1.2f, 0, z * 1.2f}, {0.8f, 0.8f, 0.8f}, mats[i % 3]);
    }
    for (int i = 0; i < particleSystems; ++i) {
        // Rows of ten, 1.5 apart across and 3 apart in depth: emitter 23 lands at x = -3, z = 6.
        float x = static_cast<float>(i % 10) - 5, z = static_cast<float>(i / 10) * 3;
        Sparkles({x * 1.5f, 0.5f, z}, Color(0.6f, 0.8f, 1), 20);
    }
    std::shared_ptr<Texture> texs[4] = {PanelTexture(Color::white()), PanelTexture(Color(1, 0.8f, 0.4f)),
                                        Texture::Solid(Color::white()),
                                        PanelTexture(Color(0.4f, 0.9f, 0.6f))};
    // Elements grouped by texture the way a screen's widgets share an atlas.
    for (int i = 0; i < uiQuads; ++i) {
        // Splits the quads into four runs in draw order: of 100, quads 0 to 24 use texture 0 and
        // 75 to 99 use texture 3. The index stays below 4 because i is below uiQuads.
        int group = (i * 4) / std::max(1, uiQuads);
        float x = static_cast<float>(i % 10) * 52 + 10, y = static_cast<float>(i / 10) * 46 + 10;
        AddRect(ui, texs[group], x, y, 48, 40, Color(1, 1, 1, 0.8f));
    }
}

void DemoScene::BuildShowcase(UIDrawList& ui) {
    const Color sky{0.55f, 0.75f, 0.95f, 1};
    Camera* cam = MakeCamera({0, 2.2f, -3.5f}, {18, 0, 0}, sky);
    cam->fieldOfView = 50;
    // Fog and background share one colour, so the far end of the track melts into the sky. The
    // last tile, at z = 27.45, is about 31 from the camera and so past the fog's end.
    RenderSettings::fog = true;
    RenderSettings::fogColor = sky;
    RenderSettings::fogStartDistance = 8;
    RenderSettings::fogEndDistance = 28;
    auto* sun = SceneObject::Create("Sun");
    sun->transform()->setEulerAngles({50, -30, 0});
    sun->AddComponent<Light>()->intensity = 0.9f;

    // Ground and the track's tiles in three columns; a colour change every few rows.
    Shape(Mesh::Box(), {0, -0.15f, 20}, {12, 0.1f, 60},
          Material::Create(Shader::Lit(), Color(0.25f, 0.3f, 0.45f)));
    const Color colors[3] = {Color(0.2f, 0.55f, 1), Color(1, 0.3f, 0.35f), Color(1, 0.85f, 0.2f)};
    std::shared_ptr<Material> tileMats[3];
    for (int i = 0; i < 3; ++i) {
        tileMats[i] = Material::Create(Shader::Lit(), colors[i]);
        tileMats[i]->SetColor("_EmissionColor", colors[i] * 0.25f);
    }
    const float columns[3] = {-0.6f, 0.0f, 0.6f};
    for (int row = 0; row < 16; ++row) {
        // 7 leaves 1 when divided by 3, so the lane moves on by one per row, and by one more at
        // every third row: 0, 1, 2, 1, 2, 0, 2.
        int lane = (row * 7 + row / 3) % 3;
        // Five rows to a colour: rows 0 to 4 are blue, 5 to 9 red, 10 to 14 yellow, and row 15 is
        // blue again.
        int colour = (row / 5) % 3;
        Shape(Mesh::Box(), {columns[lane], 0, 1.2f + row * 1.75f}, {0.5f, 0.08f, 0.5f}, tileMats[colour]);
    }

    // The kid standing on the first tile, facing the camera, with its extras on.
    SceneObject* kid = Resources::Instantiate([](Transform* parent) { return KidModel::Build(parent); });
    // Repeats the lane formula and depth of row 0, so it must change with them. 0.04 is half the
    // tile's height of 0.08, which puts the feet on its top.
    kid->transform()->setPosition({columns[(0 * 7) % 3], 0.04f, 1.2f});
    kid->transform()->setLocalEulerAngles({0, 180, 0});
    kid->transform()->setLocalScale({0.55f, 0.55f, 0.55f});
    // The arm is posed only if the model has a part of that name.
    if (Transform* arm = kid->transform()->FindDeep("L_UpperArm")) arm->setLocalEulerAngles({0, 0, -150});
    auto skinTex = Texture::Solid(Color(0.85f, 0.95f, 1.0f));
    // The path has to name a part KidModel builds with a Renderer on it.
    kid->transform()
        ->Find("Bip001/skin_man")
        ->gameObject()
        ->GetComponent<Renderer>()
        ->material()
        ->SetTexture("_BaseMap", skinTex);

    // A ball further down the track with its trail behind it.
    auto* ball = Shape(Mesh::Sphere(), {0.6f, 0.35f, 5.2f}, {0.3f, 0.3f, 0.3f},
                       Material::Create(Shader::Lit(), colors[1]));
    ball->material()->SetColor("_EmissionColor", Color(0.3f, 0.05f, 0.05f));
    auto* trail = ball->gameObject()->AddComponent<TrailRenderer>();
    trail->startWidth = 0.22f;
    trail->endWidth = 0.0f;
    trail->startColor = Color(1, 0.5f, 0.5f, 0.9f);
    trail->endColor = Color(1, 0.5f, 0.5f, 0);
    trail->time = 10;
    // Oldest first: the hop it came from, ending at the ball.
    for (int i = 11; i >= 1; --i) {
        // t runs from 1 down to 1/11. At t = 1 the point is (0, 0.35, 3.45), one lane over and
        // 1.75 back; near t = 0.5 the arc rises to about 0.95. t = 0 would be the ball's own
        // position and is left out.
        float t = static_cast<float>(i) / 11.0f;
        trail->AddPosition({0.6f - 0.6f * t, 0.35f + 0.6f * std::sin(t * 3.14159f), 5.2f - 1.75f * t});
    }

    // Sparkles over the tiles and a landing burst.
    Sparkles({0, 0.1f, 3.0f}, Color(1, 0.9f, 0.5f), 40);
    Sparkles({-0.6f, 0.1f, 8.0f}, Color(0.6f, 0.8f, 1), 30);
    // No steady flow, just 40 particles at time 0, with a faster speed range than Sparkles sets.
    auto* burst = Sparkles({0.6f, 0.1f, 5.0f}, Color(1, 0.6f, 0.6f), 0);
    burst->emission.bursts = {{0.0f, 40}};
    burst->main.startSpeed = {1.0f, 2.5f};

    // Sprite "sound bars" at the track's sides.
    auto bar = Sprite::Create(Texture::Solid(Color::white(), 8));
    // Eight pixels at 8 per unit make the sprite one unit wide, so the scale below is the bar's
    // size in world units.
    bar->pixelsPerUnit = 8;
    for (int i = 0; i < 8; ++i)
        for (float side : {-2.2f, 2.2f}) {
            auto* o = SceneObject::Create("bar");
            // Heights lie between 0.4 and 1.6: bar 0 gets 0.4, bar 1 about 1.56. Placing the
            // centre at h / 2 keeps each foot at y = 0.
            float h = 0.4f + 1.2f * std::fabs(std::sin(i * 1.3f));
            o->transform()->setPosition({side, h * 0.5f, 2.0f + i * 1.5f});
            o->transform()->setLocalScale({0.25f, h, 1});
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->sprite = bar;
            // i / 7 goes from 0 to 1 over the eight bars, from blue to yellow.
            sr->color = Color::Lerp(colors[0], colors[2], i / 7.0f).WithAlpha(0.75f);
        }

    // An interface bar with a gauge and three buttons, in screen pixels.
    auto panel = PanelTexture(Color::white());
    // Order matters, as later quads cover earlier ones: the backing, the gauge's track, then its
    // fill, 190 of 300 wide.
    AddRect(ui, panel, 20, 870, 500, 70, Color(0, 0, 0, 0.35f));
    AddRect(ui, panel, 40, 892, 300, 26, Color(1, 1, 1, 0.35f));
    AddRect(ui, panel, 40, 892, 190, 26, Color(1, 0.8f, 0.3f, 1));
    for (int i = 0; i < 3; ++i) AddRect(ui, panel, 365 + i * 50, 885, 40, 40, colors[i]);
    AddRect(ui, panel, 170, 40, 200, 70, Color(1, 1, 1, 0.85f));
    AddRect(ui, panel, 190, 58, 160, 34, Color(0.2f, 0.55f, 1, 1));
}
