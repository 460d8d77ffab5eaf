/*
 * Paints and assembles the five backdrops, the colour schemes that recolour them, and the burst,
 * coin and icon art. Textures are computed pixel by pixel through Paint, and layouts come from a
 * fixed hash, so a look comes out the same each time. Materials keeps one set of four materials
 * per look; MakeAsset pairs those same objects with colours and BuildBackdrop puts them on the
 * scenery, so a colour written to them shows in the backdrop. BuildBackdrop lays down the common
 * parts first, then adds the look's own scenery to the nodes it got back. AddTemplates registers
 * the builders under their paths.
 */
#include "Art/SceneArtwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "Art/DressingScroller.h"
#include "Art/PickupSpin.h"
#include "Art/RunArtwork.h"
#include "Art/SceneFog.h"
#include "Art/SoundBarList.h"
#include "Art/SoundBarObj.h"
#include "Art/SquareEffect.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"

using Engine::Color;
using Engine::Material;
using Engine::ParticleSystem;
using Engine::SceneObject;
using Engine::Shader;
using Engine::Texture;
using Engine::Transform;
using Engine::Vector3;

namespace {

using PS = ParticleSystem;

// Material slots every dressing has; the schemes drive all four.
enum Slot { kSky = 0, kFloor = 1, kDecor = 2, kAccent = 3, kSlots = 4 };

// One row of numbers per backdrop. BuildMaterials reads the base colours when it creates the
// materials; MakeAsset mixes base, tint and bright into the scheme colours. The arrays are indexed
// by Slot, so their order must follow that enum.
struct Look {
    const char* name;
    Color skyTop;        // the sky texture's colour at the top (multiplied by the sky tint)
    Color base[kSlots];  // each material's own colour, before the segment's tint
    float tint[kSlots];  // how far each material leans toward the segment's colour
    // Factor on the segment's colour before the mix; above 1 it pushes that slot brighter than the
    // tile colour itself.
    float bright[kSlots];
    // Passed on to the backdrop's SceneFog as its horizon shade.
    float fogShade;
};

// The five looks: neon grid, sunset sea, sound stage, drifting squares, deep space.
const Look kLooks[SceneArtwork::kDressings] = {
    {"Neon Grid",
     {0.05f, 0.02f, 0.14f},
     {{0.7f, 0.3f, 1.0f}, {0.9f, 0.4f, 1.0f}, {0.25f, 0.2f, 0.45f}, {1.0f, 0.5f, 1.0f}},
     {0.55f, 0.75f, 0.45f, 0.8f},
     {1.0f, 1.1f, 0.8f, 1.2f},
     0.55f},
    {"Sunset Sea",
     {0.22f, 0.08f, 0.30f},
     {{1.0f, 0.55f, 0.3f}, {0.55f, 0.3f, 0.5f}, {0.22f, 0.1f, 0.25f}, {1.0f, 0.8f, 0.45f}},
     {0.4f, 0.5f, 0.35f, 0.3f},
     {1.1f, 0.8f, 0.7f, 1.2f},
     0.7f},
    {"Sound Stage",
     {0.04f, 0.01f, 0.08f},
     {{0.45f, 0.25f, 0.8f}, {0.5f, 0.5f, 0.9f}, {0.07f, 0.07f, 0.1f}, {0.8f, 0.8f, 1.0f}},
     {0.6f, 0.7f, 0.25f, 0.85f},
     {0.7f, 1.0f, 0.5f, 1.3f},
     0.3f},
    {"Drift",
     {0.02f, 0.12f, 0.16f},
     {{0.3f, 0.9f, 0.9f}, {0.4f, 0.9f, 0.85f}, {0.2f, 0.5f, 0.55f}, {0.8f, 1.0f, 1.0f}},
     {0.45f, 0.6f, 0.5f, 0.6f},
     {1.0f, 1.0f, 0.9f, 1.2f},
     0.75f},
    {"Deep Space",
     {0.01f, 0.01f, 0.04f},
     {{0.35f, 0.3f, 0.9f}, {0.45f, 0.4f, 1.0f}, {0.6f, 0.55f, 0.8f}, {0.9f, 0.7f, 1.0f}},
     {0.5f, 0.6f, 0.55f, 0.6f},
     {0.9f, 0.9f, 1.0f, 1.2f},
     0.35f},
};

// Repeatable pseudo-random value from 0 to 1, both ends included. The same x, y and seed give the
// same result, so scenery does not move between builds. Callers use y as a column number, one per
// property, so that position, size and angle of the same item are unrelated.
float Hash(int x, int y, int seed) {
    // The casts to unsigned matter: these products overflow, which wraps for unsigned integers but
    // is undefined for signed ones.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Smooth step from 0 at e0 to 1 at e1, flat at both ends. The edges may be given in falling order
// to reverse the ramp: Smooth(0.04, 0, 0.01) has t = 0.75 and returns about 0.84. They must
// differ, since their difference is the divisor.
float Smooth(float e0, float e1, float x) {
    float t = Engine::Mathf::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Adds light to a colour and caps each channel at 1. The alpha of b is ignored and that of a kept,
// which is why callers can pass 0 there.
Color Add(Color a, Color b) {
    return {std::min(1.0f, a.r + b.r), std::min(1.0f, a.g + b.g), std::min(1.0f, a.b + b.b), a.a};
}

// Calls f once per pixel, row by row, with the position both as fractions u, v and as integers x,
// y, and stores the colour it returns. The integers are there for per-pixel noise through Hash.
// Repeat is chosen per texture: wanted for tiled floors, off for sprites and skies, whose opposite
// edges must not bleed into each other.
template <class F>
std::shared_ptr<Texture> Paint(int w, int h, const std::string& name, bool repeat, F&& f) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples pixel centres, so u never reaches 0 or 1: a 64-wide texture runs from about
            // 0.008 to 0.992, symmetric about the middle.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            t->SetPixel(x, y, f(u, v, x, y));
        }
    t->name = name;
    t->repeat = repeat;
    t->linearFilter = true;
    t->Apply();
    return t;
}

// Sky: the top colour high up, white at the horizon (v = 0.3), a bright band just above it;
// the sky material's tint gives the hue.
std::shared_ptr<Texture> SkyTexture(int d) {
    const Look& L = kLooks[d];
    return Paint(
        64, 256, std::string("sky_") + std::to_string(d), false, [&](float u, float v, int x, int y) {
            // 0 at the horizon and below it, 1 at the top. Halfway up, at v = 0.65, it is 0.5 and
            // the power below leaves about 22% white.
            float above = std::max(0.0f, v - 0.3f) / 0.7f;
            float k = std::pow(1.0f - above, 2.2f);
            Color c = Color::Lerp(L.skyTop, Color::white(), k);
            // Replaces the colour below the horizon, where the line above would give plain white:
            // it darkens downward, up to 60% toward the top colour at v = 0.
            if (v < 0.3f) c = Color::Lerp(Color::white(), L.skyTop, Smooth(0.3f, 0.0f, v) * 0.6f);
            // A bell curve centred on v = 0.32; at 0.025 to either side it has dropped to about
            // 37% of its peak.
            float band = std::exp(-std::pow((v - 0.32f) / 0.025f, 2.0f));
            c = Add(c, Color{band * 0.35f, band * 0.35f, band * 0.35f, 0});
            if (d == 4 || d == 2) {
                // Stars, denser higher up.
                float s = Hash(x, y, d + 7);
                // The threshold falls with height, from 0.985 near the horizon to 0.965 at the
                // top, so about 1.5% of pixels become stars low down and 3.5% high up. Brightness
                // grows with the same hash: 0.985 gives a factor of 0.625 and 1.0 gives 1, so the
                // extra stars up high are the dim ones.
                if (s > 0.985f - 0.02f * above && v > 0.35f)
                    c = Add(c, Color{0.8f, 0.8f, 0.9f, 0} * (s - 0.96f) * 25.0f);
            }
            if (d == 0) {
                // A faint horizontal raster.
                float line = std::fabs(std::fmod(v * 40.0f, 1.0f) - 0.5f);
                // The distance from a cell's middle peaks at 0.5 on the cell borders, so just
                // those borders light up, 40 cells over the height. The last factor fades the
                // raster out toward the top.
                c = Add(c, Color{0.06f, 0.03f, 0.08f, 0} * Smooth(0.42f, 0.5f, line) * (1.0f - above));
            }
            (void)u;
            // The mixing above also runs over alpha, so the sky is made opaque explicitly.
            c.a = 1;
            return c;
        });
}

// Floor textures, tiled: a glowing grid, water stripes, a stage checker, dots, a hex-ish web.
std::shared_ptr<Texture> FloorTexture(int d) {
    return Paint(
        128, 128, std::string("floor_") + std::to_string(d), true, [&](float u, float v, int x, int y) {
            Color dark{0.08f, 0.08f, 0.1f, 1};
            switch (d) {
                case 0: {
                    // Distance to the nearest tile edge on each axis. Lines are drawn along the
                    // edges, so a copy supplies one half and its neighbour the other, and the
                    // repeated floor shows closed grid lines.
                    float gu = std::min(u, 1 - u), gv = std::min(v, 1 - v);
                    float g = std::max(Smooth(0.04f, 0.0f, gu), Smooth(0.04f, 0.0f, gv));
                    float glow = std::max(Smooth(0.2f, 0.0f, gu), Smooth(0.2f, 0.0f, gv)) * 0.25f;
                    return Color::Lerp(Color{0.04f, 0.03f, 0.07f, 1}, Color::white(),
                                       std::min(1.0f, g + glow));
                }
                case 1: {
                    // Six whole stripes along v, bent by a sine with two whole periods along u
                    // (12.566 is 4 pi). Whole periods on both axes are what make the tile repeat
                    // without a seam; keep them whole when tuning.
                    float wave = 0.5f + 0.5f * std::sin((v * 6.0f + 0.15f * std::sin(u * 12.566f)) * 6.2832f);
                    // About 0.8% of the pixels become bright glints.
                    float spark = Hash(x, y, 3) > 0.992f ? 0.8f : 0.0f;
                    return Color::Lerp(Color{0.12f, 0.08f, 0.14f, 1}, Color{0.7f, 0.6f, 0.7f, 1},
                                       wave * wave * 0.5f + spark);
                }
                case 2: {
                    // True when exactly one of the coordinates lies in its lower half, which gives
                    // a two by two checker that continues across the tile border.
                    bool check = (u < 0.5f) != (v < 0.5f);
                    float edge = std::max(Smooth(0.02f, 0.0f, std::min(u, 1 - u)),
                                          Smooth(0.02f, 0.0f, std::min(v, 1 - v)));
                    Color c = check ? Color{0.16f, 0.16f, 0.2f, 1} : Color{0.09f, 0.09f, 0.12f, 1};
                    return Color::Lerp(c, Color{0.7f, 0.7f, 0.8f, 1}, edge);
                }
                case 3: {
                    // A dot in the middle of the tile: full within a radius of 0.06, gone at 0.12,
                    // so it never touches the tile border.
                    float dx = u - 0.5f, dy = v - 0.5f;
                    float r = std::sqrt(dx * dx + dy * dy);
                    return Color::Lerp(Color{0.06f, 0.12f, 0.14f, 1}, Color::white(),
                                       Smooth(0.12f, 0.06f, r));
                }
                default: {
                    float a = std::fabs(std::fmod(u * 3.0f + v * 1.5f, 1.0f) - 0.5f);
                    // The difference can go down to -1.5, and fmod keeps the sign of its first
                    // argument. Adding 10 keeps that argument positive without changing the
                    // fraction wanted.
                    float b = std::fabs(std::fmod(u * 3.0f - v * 1.5f + 10.0f, 1.0f) - 0.5f);
                    float l = std::max(Smooth(0.46f, 0.5f, a), Smooth(0.46f, 0.5f, b));
                    return Color::Lerp(Color{0.03f, 0.03f, 0.06f, 1}, Color{0.6f, 0.6f, 0.9f, 1}, l * 0.8f);
                }
            }
            (void)dark;
        });
}

// A solid disc of radius core inside a wide halo, as alpha on white so that the material's colour
// decides the hue. Radii are fractions of half the texture's width. At r = 1 the halo is down to
// about 0.001, so the quad's border does not show. Each call paints a new texture.
std::shared_ptr<Texture> GlowDisc(const char* name, float core) {
    return Paint(128, 128, name, false, [&](float u, float v, int, int) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        float a = Smooth(core + 0.02f, core, r) + 0.45f * std::exp(-r * r * 6.0f) * (r > core ? 1.0f : 0.0f);
        return Color{1, 1, 1, std::min(1.0f, a)};
    });
}

// A main ring at 82% of the half width and a fainter, thinner one at 62%. Kept static because two
// looks use it.
std::shared_ptr<Texture> RingTexture() {
    static auto t = Paint(128, 128, "ring", false, [](float u, float v, int, int) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        float a = std::exp(-std::pow((r - 0.82f) / 0.06f, 2.0f)) +
                  0.35f * std::exp(-std::pow((r - 0.62f) / 0.03f, 2.0f));
        return Color{1, 1, 1, std::min(1.0f, a)};
    });
    return t;
}

// Long glowing line, lengthwise along v.
std::shared_ptr<Engine::Sprite> LineSprite() {
    static auto s = [] {
        auto t = Paint(16, 64, "fever_line", false, [](float u, float, int, int) {
            // 0 on the centre line and 1 at the sides. The position along v is ignored, so the
            // sprite can be stretched lengthwise without distortion.
            float d = std::fabs(u - 0.5f) * 2.0f;
            // A broad glow of 0.7 plus a narrow core of 0.3, adding up to full alpha in the
            // middle.
            float a = Smooth(1.0f, 0.2f, d) * 0.7f + Smooth(0.35f, 0.0f, d) * 0.3f;
            return Color{1, 1, 1, a};
        });
        auto sp = Engine::Sprite::Create(t, "fever_line");
        return sp;
    }();
    return s;
}

std::shared_ptr<Engine::Sprite> RainbowSprite() {
    static auto s = [] {
        auto t = Paint(128, 8, "fever_xuancai", false, [](float u, float, int, int) {
            // Walks once round the colour wheel across the width. The three lines below turn h
            // into red, green and blue: h = 1 gives (1, 1, 0), yellow, and h = 3 gives (0, 1, 1),
            // cyan.
            float h = u * 6.0f;
            float r = Engine::Mathf::Clamp01(std::fabs(h - 3.0f) - 1.0f);
            float g = Engine::Mathf::Clamp01(2.0f - std::fabs(h - 2.0f));
            float b = Engine::Mathf::Clamp01(2.0f - std::fabs(h - 4.0f));
            // Fades the outer 12% on both sides, so the strip has no hard border.
            float edge = Smooth(0.0f, 0.12f, u) * Smooth(1.0f, 0.88f, u);
            return Color{r, g, b, 0.6f * edge};
        });
        return Engine::Sprite::Create(t, "fever_xuancai");
    }();
    return s;
}

std::shared_ptr<Engine::Sprite> BarSprite() {
    static auto s = [] {
        auto t = Paint(16, 64, "sound_bar", false, [](float u, float v, int, int) {
            float edge = Smooth(0.0f, 0.15f, u) * Smooth(1.0f, 0.85f, u);
            return Color{1, 1, 1, edge * (0.55f + 0.45f * v)};
        });
        auto sp = Engine::Sprite::Create(t, "sound_bar");
        // The pivot sits at the middle of the lower edge, so scaling the height lets a bar grow
        // from its foot instead of in both directions.
        sp->pivot = {0.5f, 0.0f};
        return sp;
    }();
    return s;
}

std::shared_ptr<Engine::Sprite> SquareSprite() {
    static auto s = [] {
        auto t = Paint(64, 64, "square", false, [](float u, float v, int, int) {
            // Distance to the nearest side. The first ramp fades in from the border and the second
            // fades out inward, leaving an outline that is strongest between 0.03 and 0.08; the
            // constant adds a faint fill to the whole square.
            float e = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
            float a = Smooth(0.0f, 0.03f, e) * Smooth(0.12f, 0.08f, e) + 0.08f;
            return Color{1, 1, 1, std::min(1.0f, a)};
        });
        return Engine::Sprite::Create(t, "square");
    }();
    return s;
}

std::shared_ptr<Material> GlowMaterial(Color tint) {
    auto m = Material::Create(Shader::Particles(), tint, RunArtwork::GlowTexture());
    m->blendMode = Engine::BlendMode::Additive;
    return m;
}

// Creates a fresh set in Slot order. Materials calls this once per look and keeps the result; a
// direct call elsewhere would give materials the colour schemes do not point to.
std::vector<std::shared_ptr<Material>> BuildMaterials(int d) {
    const Look& L = kLooks[d];
    std::vector<std::shared_ptr<Material>> m(kSlots);
    m[kSky] = Material::Create(Shader::Sprites(), L.base[kSky], SkyTexture(d));
    m[kSky]->name = std::string(L.name) + " sky";
    // The sky is drawn first, so everything later in the queue covers it.
    m[kSky]->setRenderQueue(Engine::RenderQueue::Background);
    m[kFloor] = Material::Create(Shader::Unlit(), L.base[kFloor], FloorTexture(d));
    m[kFloor]->name = std::string(L.name) + " floor";
    m[kFloor]->doubleSided = true;
    m[kDecor] = Material::Create(Shader::Lit(), L.base[kDecor]);
    m[kDecor]->name = std::string(L.name) + " decor";
    // A third of its own colour as glow keeps the scenery from going black where no light falls on
    // it.
    m[kDecor]->SetColor(Engine::ShaderProperty::EmissionColor(), L.base[kDecor] * 0.35f);
    // The sunset gets a hard-edged sun, the sound stage and deep space share the ring, and the
    // other two get a soft glow with a tiny core.
    m[kAccent] = Material::Create(
        Shader::Sprites(), L.base[kAccent],
        d == 1 ? GlowDisc("sun", 0.42f) : ((d == 4 || d == 2) ? RingTexture() : GlowDisc("glow", 0.05f)));
    m[kAccent]->name = std::string(L.name) + " accent";
    m[kAccent]->blendMode = Engine::BlendMode::Additive;
    // Just after the sky: additive light needs the sky already on screen to add to it.
    m[kAccent]->setRenderQueue(Engine::RenderQueue::Background + 10);
    return m;
}

// ---------------------------------------------------------------- building blocks

SceneObject* Node(const char* name, Transform* parent, Vector3 pos, Vector3 euler = {},
                  Vector3 scale = {1, 1, 1}) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->setLocalPosition(pos);
    o->transform()->setLocalEulerAngles(euler);
    o->transform()->setLocalScale(scale);
    return o;
}

// Mesh and material are shared pointers taken by value and moved on, so a caller's static stays
// usable and many objects can share it.
SceneObject* MeshObj(const char* name, Transform* parent, std::shared_ptr<Engine::Mesh> mesh,
                     std::shared_ptr<Material> mat, Vector3 pos, Vector3 euler, Vector3 scale) {
    SceneObject* o = Node(name, parent, pos, euler, scale);
    o->AddComponent<Engine::MeshFilter>(std::move(mesh));
    o->AddComponent<Engine::MeshRenderer>(std::move(mat));
    return o;
}

// Returns the renderer instead of the object, because callers keep it in component fields or reach
// the object through it.
Engine::SpriteRenderer* SpriteObj(const char* name, Transform* parent, std::shared_ptr<Engine::Sprite> sprite,
                                  Vector3 pos, Vector3 euler, Vector3 scale, Color color = Color::white()) {
    SceneObject* o = Node(name, parent, pos, euler, scale);
    auto* sr = o->AddComponent<Engine::SpriteRenderer>();
    sr->sprite = std::move(sprite);
    sr->color = color;
    return sr;
}

// Streaks rushing at the camera from ahead; the fever set is denser, longer-lived and coloured.
PS* LineParticles(const char* name, Transform* parent, bool fever) {
    // Placed 45 units ahead and turned half round, so that its forward direction points back at
    // the camera.
    SceneObject* o = Node(name, parent, {0, 0.8f, 45}, {0, 180, 0});
    auto* ps = o->AddComponent<PS>();
    ps->main.loop = true;
    ps->main.duration = 2.0f;
    // Neither set starts alone; both wait under the "particle" node until something plays them.
    ps->main.playOnAwake = false;
    ps->main.simulationSpace = PS::SimulationSpace::World;
    ps->main.startLifetime = PS::MinMax(2.0f, 3.0f);
    ps->main.startSpeed = fever ? PS::MinMax(14.0f, 22.0f) : PS::MinMax(8.0f, 13.0f);
    ps->main.startSize = fever ? PS::MinMax(0.06f, 0.16f) : PS::MinMax(0.03f, 0.08f);
    ps->main.startColor = fever ? PS::ColorRange(Color{1, 0.5f, 0.3f, 0.9f}, Color{0.5f, 0.8f, 1, 0.9f})
                                : PS::ColorRange(Color{1, 1, 1, 0.35f}, Color{1, 1, 1, 0.7f});
    // Room above the steady load: at most 110 * 3 = 330 alive in fever and 40 * 3 = 120 otherwise.
    // Raise these limits together with rate or lifetime, or emission will stall.
    ps->main.maxParticles = fever ? 400 : 200;
    ps->emission.rateOverTime = fever ? 110.0f : 40.0f;
    ps->shape.shapeType = PS::ShapeType::Box;
    ps->shape.scale = {14.0f, 7.0f, 2.0f};
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color{1, 1, 1, 0};
    ps->setSharedMaterial(GlowMaterial(Color::white()));
    return ps;
}

// Slow motes filling a box in front of the camera. The tint's own alpha is the upper end of a
// random range that starts at 0.3, and a negative gravity makes the motes rise, as the sunset look
// does.
PS* Ambient(Transform* parent, Color tint, float rate, Vector3 box, float speed, float size,
            float gravity = 0) {
    SceneObject* o = Node("ambient", parent, {0, 2.0f, 30});
    auto* ps = o->AddComponent<PS>();
    ps->main.loop = true;
    // Starts the system as if it had already run a cycle, so the air is not empty when the
    // backdrop appears. This depends on the system looping.
    ps->main.prewarm = true;
    ps->main.duration = 4.0f;
    ps->main.simulationSpace = PS::SimulationSpace::World;
    ps->main.startLifetime = PS::MinMax(3.0f, 5.0f);
    ps->main.startSpeed = PS::MinMax(speed * 0.5f, speed);
    ps->main.startSize = PS::MinMax(size * 0.5f, size);
    ps->main.startColor = PS::ColorRange(tint.WithAlpha(0.3f), tint);
    ps->main.gravityModifier = gravity;
    ps->main.maxParticles = 300;
    ps->emission.rateOverTime = rate;
    ps->shape.shapeType = PS::ShapeType::Box;
    ps->shape.scale = box;
    ps->shape.randomDirection = true;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color{1, 1, 1, 0};
    ps->setSharedMaterial(GlowMaterial(Color::white()));
    return ps;
}

// What every backdrop has: sky, floor, line sprites, rainbow, the "particle" node and fog.
struct Common {
    // Plain pointers into the tree BuildCommon has just made; they are good as long as that tree
    // exists.
    Transform* ground;
    Transform* particle;
    DressingScroller* scroller;
};

// Creates the nodes each look builds on. Fixed scenery goes under "ground" and scrolling scenery
// under "decor", which carries the scroller. The materials must be the full set in Slot order.
Common BuildCommon(SceneObject* root, int d, const std::vector<std::shared_ptr<Material>>& mats,
                   float floorY) {
    Transform* ground = Node("ground", root->transform(), {0, 0, 0})->transform();
    // Centred at y = 12 and 62 high, the sky spans -19 to 43, which puts the texture's horizon (v
    // = 0.3) at about y = -0.4. The floor ends at z = 84, behind the sky at 78, so no gap opens
    // between them.
    MeshObj("sky", ground, Engine::Mesh::Quad(), mats[kSky], {0, 12, 78}, {0, 0, 0}, {95, 62, 1});
    SceneObject* floor = MeshObj("floor", ground, Engine::Mesh::Quad(), mats[kFloor], {0, floorY, 38},
                                 {90, 0, 0}, {44, 92, 1});
    // 11 by 23 repeats over 44 by 92 units make square tiles 4 units long. The scroller's tile
    // length below is the same 92 / 23, so floor size, repeat count and that value have to change
    // together.
    mats[kFloor]->SetTextureScale("_BaseMap", {11.0f, 23.0f});
    auto* fog = root->AddComponent<SceneFog>();
    fog->skyMaterial = mats[kSky];
    fog->horizonShade = kLooks[d].fogShade;
    // Track edge lines, flat just under the tiles' tops.
    for (float side : {-1.0f, 1.0f})
        SpriteObj(side < 0 ? "fever_line1_2" : "fever_line2_2", ground, LineSprite(),
                  {1.05f * side, -0.5f, 36}, {90, 0, 0}, {0.45f, 120.0f, 1});
    // Lies slightly below the edge lines. Its length scale is ten times theirs because the rainbow
    // texture is 8 pixels high against their 64.
    auto* rainbow =
        SpriteObj("fever_xuancai", ground, RainbowSprite(), {0, -0.56f, 36}, {90, 0, 0}, {1.55f, 1200.0f, 1});
    // Built hidden; the object has to be activated before the rainbow shows.
    rainbow->gameObject()->SetActive(false);
    Transform* particle = Node("particle", ground, {0, 0, 0})->transform();
    LineParticles("normalLine", particle, false);
    LineParticles("feverLine", particle, true);
    SceneObject* decor = Node("decor", ground, {0, 0, 0});
    auto* scroller = decor->AddComponent<DressingScroller>();
    scroller->floor = floor->GetComponent<Engine::MeshRenderer>();
    scroller->floorTileLength = 92.0f / 23.0f;
    return {ground, particle, scroller};
}

// Two rows of pillars: even i on the left, odd on the right. Integer division gives each pair a
// step of 8 units, and the right row is shifted by 4 so the sides alternate; i = 5 stands on the
// right at z = 2 * 8 + 4 = 20.
void Pillars(Transform* decor, const std::shared_ptr<Material>& mat, const std::shared_ptr<Material>& glow,
             float floorY) {
    static auto box = Engine::Mesh::CreateBox();
    for (int i = 0; i < 20; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        float z = static_cast<float>(i / 2) * 8.0f + (side > 0 ? 4.0f : 0.0f);
        float x = side * (3.2f + 1.6f * Hash(i, 1, 5));
        float h = 3.0f + 5.0f * Hash(i, 2, 5);
        // A box is centred on its position, so raising it by half its height stands it on the
        // floor.
        SceneObject* p = MeshObj("pillar", decor, box, mat, {x, floorY + h * 0.5f, z}, {}, {0.35f, h, 0.35f});
        // The cap inherits the pillar's uneven scale, so its own scale cancels it: 6 * 0.35 wide
        // and (2.1 / h) * h high, a square of 2.1 whatever the height. The z offset keeps it just
        // in front of the pillar's face.
        MeshObj("cap", p->transform(), Engine::Mesh::Quad(), glow, {0, 0.5f, -0.6f}, {},
                {6.0f, 0.35f / h * 6.0f, 1});
    }
}

// Boxes turned 45 degrees so that a corner points up, with the lower part sunk below the floor.
// For s = 10 the peak is about 7.07 - 1.5 = 5.6 above the floor. They hang under "ground", so they
// stay put while the near scenery scrolls, and at z 58 to 72 they stand in front of the sky.
void Mountains(Transform* ground, const std::shared_ptr<Material>& mat, float floorY) {
    static auto box = Engine::Mesh::CreateBox();
    for (int i = 0; i < 14; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        float x = side * (7.0f + 16.0f * Hash(i, 3, 9));
        float s = 6.0f + 8.0f * Hash(i, 4, 9);
        float z = 58.0f + 14.0f * Hash(i, 5, 9);
        MeshObj("mountain", ground, box, mat, {x, floorY - s * 0.15f, z}, {0, 0, 45}, {s, s, 1.5f});
    }
}

void Speakers(Transform* decor, const std::shared_ptr<Material>& mat, float floorY) {
    static auto box = Engine::Mesh::CreateBox();
    // Drawn with the transparent objects, after the cabinets they sit on.
    static auto glow = GlowMaterial(Color{0.8f, 0.7f, 1.0f, 0.8f});
    // Pairs of cabinets every 10 units, starting at z = 2, with mirrored yaw on the two sides.
    for (int i = 0; i < 16; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        float z = static_cast<float>(i / 2) * 10.0f + 2.0f;
        float h = 1.2f + 1.4f * Hash(i, 6, 2);
        SceneObject* sp = MeshObj("speaker", decor, box, mat, {side * 3.4f, floorY + h * 0.5f, z},
                                  {0, -side * 20.0f, 0}, {1.1f, h, 1.0f});
        // Dividing by h undoes the cabinet's height, so the cone stays 1.3 high on tall and short
        // speakers. The offset of -0.52 puts it just outside the front face at -0.5, where the two
        // would otherwise flicker.
        MeshObj("cone", sp->transform(), Engine::Mesh::Quad(), glow, {0, 0.1f, -0.52f}, {},
                {1.3f, 1.3f / h, 1});
    }
}

void BuildSoundBars(Transform* ground) {
    for (int mirror = 0; mirror < 2; ++mirror) {
        // The mirror row hangs from above, so the two rows frame the stage between them.
        SceneObject* row = Node(mirror ? "SoundBarListMirror" : "SoundBarList", ground,
                                {0, mirror ? 6.1f : 0.35f, 40}, {}, {0.36f, mirror ? -0.36f : 0.36f, 0.36f});
        auto* list = row->AddComponent<SoundBarList>();
        // A template path, registered in AddTemplates below, not an object.
        list->bar = SceneArtwork::kSoundBar;
        list->useGradient = true;
        list->gradient.keys = {{0.0f, Color{0.3f, 0.6f, 1, 1}}, {1.0f, Color{1, 0.4f, 0.8f, 1}}};
        // Nine steps round the same colour wheel as the rainbow sprite: i = 0 is red and i = 3,
        // with h = 2, is green. Dividing by 9 stops short of a full turn, so the last colour does
        // not repeat the first. The colour array needs room for nine entries.
        for (int i = 0; i < 9; ++i) {
            float h = static_cast<float>(i) / 9.0f * 6.0f;
            list->colors[static_cast<size_t>(i)] =
                Color{Engine::Mathf::Clamp01(std::fabs(h - 3.0f) - 1.0f),
                      Engine::Mathf::Clamp01(2.0f - std::fabs(h - 2.0f)),
                      Engine::Mathf::Clamp01(2.0f - std::fabs(h - 4.0f)), 1};
        }
    }
}

// Scatters 28 outlined squares on both sides of the track, leaving at least 2.2 units free on
// either side of the middle for their centres. Place, size, angle and starting alpha come from the
// hash.
void Squares(Transform* ground) {
    SceneObject* o = Node("squares", ground, {0, 0, 0});
    auto* fx = o->AddComponent<SquareEffect>();
    fx->moveSpeed = 6.0f;
    for (int i = 0; i < 28; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        float x = side * (2.2f + 5.0f * Hash(i, 7, 1));
        float y = -0.6f + 5.0f * Hash(i, 8, 1);
        float z = 10.0f + 100.0f * Hash(i, 9, 1);
        float s = 1.5f + 3.0f * Hash(i, 10, 1);
        auto* sr = SpriteObj("square", o->transform(), SquareSprite(), {x, y, z},
                             {0, 0, 45.0f * Hash(i, 11, 1)}, {s, s, 1}, Color{1, 1, 1, Hash(i, 12, 1)});
        // The effect works from this list, so a square that is not added here would be unknown to
        // it.
        fx->squareList.push_back(sr);
    }
}

void Planet(Transform* ground, const std::vector<std::shared_ptr<Material>>& mats) {
    static auto sphere = Engine::Mesh::CreateSphere(40, 24, 0.5f);
    MeshObj("planet", ground, sphere, mats[kDecor], {-4.5f, 7.2f, 70}, {20, 30, 0}, {8, 8, 8});
    // The texture's main ring lies at 82% of the half width, 9.5 * 0.82 or about 7.8, and the
    // inner one at about 5.9, both well clear of the planet's radius of 4.
    MeshObj("ring", ground, Engine::Mesh::Quad(), mats[kAccent], {-4.5f, 7.2f, 69}, {62, 0, -18},
            {19, 19, 1});
    MeshObj("moon", ground, sphere, mats[kDecor], {8.0f, 14.0f, 66}, {}, {2.5f, 2.5f, 2.5f});
}

// Spinning cubes beside the track, used by two looks. Rows are 9 units apart and the random shift
// is at most 3, so they stay in order along z.
void Cubes(Transform* decor, const std::shared_ptr<Material>& mat) {
    static auto box = Engine::Mesh::CreateBox();
    for (int i = 0; i < 18; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        float z = static_cast<float>(i / 2) * 9.0f + 3.0f * Hash(i, 13, 4);
        float s = 0.4f + 0.9f * Hash(i, 14, 4);
        SceneObject* c = MeshObj("cube", decor, box, mat,
                                 {side * (2.8f + 3.0f * Hash(i, 15, 4)), 0.5f + 4.0f * Hash(i, 16, 4), z},
                                 {40.0f * Hash(i, 17, 4), 60.0f * Hash(i, 18, 4), 30.0f}, {s, s, s});
        c->AddComponent<PickupSpin>()->degreesPerSecond = 20.0f + 30.0f * Hash(i, 19, 4);
    }
}

// ---------------------------------------------------------------- bursts

SceneObject* Burst(Transform* parent, const char* name, int count, PS::MinMax speed, PS::MinMax size,
                   PS::ColorRange color, float lifetime, float gravity, PS::ShapeType shape, float radius) {
    // Common recipe for the one-shot effects. Nothing plays by itself; the instantiating code
    // starts it. The lifetime argument is the longest one, and particles live between 60% and 100%
    // of it.
    SceneObject* root = SceneObject::Create(name, parent);
    auto* ps = root->AddComponent<PS>();
    ps->main.loop = false;
    ps->main.duration = 1.0f;
    ps->main.playOnAwake = false;
    ps->main.simulationSpace = PS::SimulationSpace::World;
    ps->main.startLifetime = PS::MinMax(lifetime * 0.6f, lifetime);
    ps->main.startSpeed = speed;
    ps->main.startSize = size;
    ps->main.startColor = color;
    ps->main.gravityModifier = gravity;
    ps->emission.rateOverTime = 0.0f;
    // With no continuous rate, the whole effect is this one burst at time zero.
    ps->emission.SetBursts({PS::Burst{0.0f, count, 1, 0.01f}});
    ps->shape.shapeType = shape;
    ps->shape.radius = radius;
    // Set for every burst, though it matters for the cone shape, which the clear effect uses.
    ps->shape.angle = 35.0f;
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.end = 0.2f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color{1, 1, 1, 0};
    ps->setSharedMaterial(GlowMaterial(Color::white()));
    return root;
}

// The mesh and the gold material are shared by both coin templates; what sets them apart is the
// component each one adds afterwards.
SceneObject* BuildCoin(Transform* parent, const char* name) {
    static std::shared_ptr<Material> gold = [] {
        auto m = Material::Create(Shader::Lit(), Color{1.0f, 0.8f, 0.25f, 1});
        m->SetColor(Engine::ShaderProperty::EmissionColor(), Color{0.5f, 0.32f, 0.0f, 1});
        return m;
    }();
    static auto disc = Engine::Mesh::CreateCylinder(28, 0.5f, 0.08f);
    SceneObject* root = SceneObject::Create(name, parent);
    // A quarter turn about x stands the disc upright, so its round face looks along the track.
    MeshObj("model", root->transform(), disc, gold, {0, 0.3f, 0}, {90, 0, 0}, {0.35f, 0.35f, 0.35f});
    return root;
}

}  // namespace

// Does not limit the index, unlike the functions below; the callers here pass 0 to kDressings - 1.
std::string SceneArtwork::SceneTemplate(int index) {
    return "Prefabs/Scene" + std::to_string(index);
}

// An index outside the range is pulled to the nearest look: -1 gives the first, 7 the last.
const char* SceneArtwork::Name(int index) {
    return kLooks[std::clamp(index, 0, kDressings - 1)].name;
}

// Fills a look's set on first use, an empty vector meaning it is not built yet. The returned
// reference stays valid, as the array is static and a filled set is not replaced. Because the set
// is shared, recolouring it affects every backdrop of that look at once.
const std::vector<std::shared_ptr<Material>>& SceneArtwork::Materials(int index) {
    static std::array<std::vector<std::shared_ptr<Material>>, kDressings> all;
    int d = std::clamp(index, 0, kDressings - 1);
    if (all[static_cast<size_t>(d)].empty()) all[static_cast<size_t>(d)] = BuildMaterials(d);
    return all[static_cast<size_t>(d)];
}

// Describes a look as data: template paths and six colour schemes, one for each of three tile
// colours in two sets. No scene object is built here, but the look's materials are created if they
// do not exist yet.
SceneAsset SceneArtwork::MakeAsset(int index) {
    const int d = std::clamp(index, 0, kDressings - 1);
    const Look& L = kLooks[d];
    SceneAsset a;
    a.index = d;
    a.scene = SceneTemplate(d);
    // These two strings must stay equal to kBlockTemplate and kBrokenBlockTemplate in
    // RunTemplates, under which the tiles are registered.
    a.block = "Prefabs/Block";
    a.brokenBlock = "Prefabs/BrokenBlock";
    const auto& mats = Materials(d);
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c) {
            const Color t = RunArtwork::TileColor(c, g);
            SceneColor sc;
            for (int k = 0; k < kSlots; ++k) {
                // Leans the slot's base colour toward the brightened tile colour. For the sunset
                // sky (base red 1.0, bright 1.1, tint 0.4) and a tile red of 0.5, the target is
                // 0.55 and the result 1.0 - 0.4 * 0.45 = 0.82.
                Color col = Color::Lerp(L.base[k], t * L.bright[k], L.tint[k]);
                // Both the product and the mix touch alpha as well, so it is set back to opaque.
                col.a = 1;
                sc.materialStructs.push_back({mats[static_cast<size_t>(k)], col});
            }
            Color line = Color::Lerp(t, Color::white(), 0.35f);
            line.a = 0.85f;
            sc.spriteRenderColors.push_back({"fever_line", line});
            // The next colour of the same set, wrapping from 2 to 0; the bars' gradient ends
            // leaning 70% toward it.
            const Color other = RunArtwork::TileColor((c + 1) % 3, g);
            sc.soundBarGradient.keys = {{0.0f, Color::Lerp(t, Color::white(), 0.45f)},
                                        {0.5f, t},
                                        {1.0f, Color::Lerp(t, other, 0.7f)}};
            a.colorConfig.push_back(std::move(sc));
        }
    // Schemes run colour + 3 x set: the loops above put set 0's three colours first.
    return a;
}

// Builds one complete backdrop under the parent. The common parts come first because the look's
// own scenery is attached to the nodes they return.
SceneObject* SceneArtwork::BuildBackdrop(int index, Transform* parent, const ArtFittings& fittings) {
    const int d = std::clamp(index, 0, kDressings - 1);
    const auto& mats = Materials(d);
    const Look& L = kLooks[d];
    SceneObject* root = SceneObject::Create(std::string("Scene") + std::to_string(d), parent);
    constexpr float floorY = -1.25f;
    Common cm = BuildCommon(root, d, mats, floorY);
    // The scroller sits on the "decor" node, so its transform is the parent for scenery that has
    // to scroll.
    Transform* decor = cm.scroller->transform();
    switch (d) {
        case 0:
            Pillars(decor, mats[kDecor], mats[kAccent], floorY);
            MeshObj("horizonGlow", cm.ground, Engine::Mesh::Quad(), mats[kAccent], {0, 0.5f, 76}, {},
                    {120, 10, 1});
            Ambient(cm.particle, Color{0.9f, 0.6f, 1, 0.8f}, 25, {16, 8, 50}, 0.3f, 0.08f);
            break;
        case 1:
            // The disc's radius is 0.42 * 13, about 5.5, around y = 5, so the sun's lower rim
            // touches the horizon near -0.4. At z = 76 it stands behind the mountains and in front
            // of the sky.
            MeshObj("sun", cm.ground, Engine::Mesh::Quad(), mats[kAccent], {0, 5.0f, 76}, {}, {26, 26, 1});
            Mountains(cm.ground, mats[kDecor], floorY);
            Ambient(cm.particle, Color{1, 0.75f, 0.4f, 0.8f}, 18, {14, 2, 50}, 0.4f, 0.07f, -0.02f);
            break;
        case 2: {
            BuildSoundBars(cm.ground);
            SceneObject* ring = MeshObj("stageRing", cm.ground, Engine::Mesh::Quad(), mats[kAccent],
                                        {0, 3.0f, 47}, {}, {16, 16, 1});
            // The ring is handed over after it has its mesh and renderer; without the fitting it
            // simply stands still.
            if (fittings.stagePulse) fittings.stagePulse(ring);
            Speakers(decor, mats[kDecor], floorY);
            Ambient(cm.particle, Color{0.7f, 0.8f, 1, 0.8f}, 20, {14, 6, 40}, 0.2f, 0.06f);
            break;
        }
        case 3:
            Squares(cm.ground);
            Cubes(decor, mats[kDecor]);
            Ambient(cm.particle, Color{0.7f, 1, 1, 0.8f}, 30, {14, 8, 50}, 0.25f, 0.06f);
            break;
        // The index is clamped above, so this branch is the fifth look.
        default:
            Planet(cm.ground, mats);
            Cubes(decor, mats[kDecor]);
            Ambient(cm.particle, Color{0.9f, 0.9f, 1, 1}, 35, {20, 12, 60}, 0.05f, 0.05f);
            break;
    }
    (void)L;
    return root;
}

std::shared_ptr<Engine::Sprite> SceneArtwork::IconSprite(bool star, bool bright) {
    const Color fill = bright ? Color{1.0f, 0.82f, 0.25f, 1} : Color{0.35f, 0.35f, 0.42f, 1};
    const Color rim = bright ? Color{1.0f, 0.95f, 0.7f, 1} : Color{0.55f, 0.55f, 0.62f, 1};
    // Gives a signed measure of how deep a point lies in the shape: positive inside, zero on the
    // outline, negative outside. Coordinates are relative to the centre, from -0.5 to 0.5.
    auto inside = [star](float x, float y) {
        if (star) {
            // Five-pointed star: radius swings between outer and inner with the angle.
            float a = std::atan2(x, y);
            float r = std::sqrt(x * x + y * y);
            // The angle scales to -2.5 to 2.5, and adding 10.5 keeps fmod's argument positive. k
            // then runs from 0 to 1 once per point, and the line below turns it into an outline
            // radius between 0.22 and 0.46.
            float k = std::fmod(a / (2.0f * Engine::Mathf::PI) * 5.0f + 10.5f, 1.0f);
            float edge = 0.22f + (0.46f - 0.22f) * std::fabs(k - 0.5f) * 2.0f;
            return edge - r;
        }
        // Crown: a band with three points.
        float band = std::min(0.18f - std::fabs(y + 0.2f), 0.4f - std::fabs(x));
        // Folds x so that the same tooth repeats every 0.4, centred on x = 0 and on both ends at
        // 0.4; the width limit in the next line cuts the outer two in half.
        float px = std::fmod(std::fabs(x) + 0.2f, 0.4f) - 0.2f;
        float points = std::min(0.4f - std::fabs(x), (0.3f - (y + 0.05f)) - std::fabs(px) * 2.2f);
        // Ends the teeth at y = -0.06, a little below the band's top at -0.02, so the two overlap.
        // Taking the smaller value intersects shapes; the larger one in the return joins them.
        points = std::min(points, y + 0.05f + 0.01f);
        return std::max(band, points);
    };
    auto t = Paint(64, 64, star ? "icon_star" : "icon_crown", false, [&](float u, float v, int, int) {
        float d = inside(u - 0.5f, v - 0.5f);
        // A ramp of 0.02 is a little over one pixel of 64, just enough to smooth the outline. The
        // colour then goes from rim to fill over the first 0.05 inside.
        float a = Smooth(-0.01f, 0.01f, d);
        Color c = Color::Lerp(rim, fill, Smooth(0.0f, 0.05f, d));
        c.a = a;
        return c;
    });
    // Nothing is cached here: each call paints a new texture, so a caller that needs the icon
    // repeatedly should keep the sprite.
    return Engine::Sprite::Create(t, std::string(star ? "star" : "crown") + (bright ? "_bright" : "_dark"));
}

void SceneArtwork::AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings) {
    // d is captured by value, so each entry keeps its own index after the loop has moved on.
    for (int d = 0; d < kDressings; ++d)
        list.emplace_back(SceneTemplate(d),
                          [d, fittings](Transform* parent) { return BuildBackdrop(d, parent, fittings); });
    list.emplace_back(kSoundBar, [](Transform* parent) {
        SceneObject* o = SceneObject::Create("SoundBar", parent);
        auto* bar = o->AddComponent<SoundBarObj>();
        // The bar component keeps the renderer of its sprite; with the sprite's pivot at its foot,
        // changing the height moves just the top.
        bar->cube = SpriteObj("cube", o->transform(), BarSprite(), {}, {}, {2.8f, 1.6f, 1});
        return o;
    });
    list.emplace_back(kTapSystem, [](Transform* p) {
        return Burst(p, "FX_tap", 14, PS::MinMax(0.4f, 1.2f), PS::MinMax(0.04f, 0.09f),
                     PS::ColorRange(Color{1, 1, 1, 0.9f}), 0.35f, 0.0f, PS::ShapeType::Circle, 0.2f);
    });
    list.emplace_back(kTapFeverSystem, [](Transform* p) {
        return Burst(p, "FX_tapFever", 30, PS::MinMax(0.8f, 2.2f), PS::MinMax(0.05f, 0.13f),
                     PS::ColorRange(Color{1, 0.55f, 0.2f, 1}, Color{1, 0.95f, 0.4f, 1}), 0.5f, 0.2f,
                     PS::ShapeType::Circle, 0.25f);
    });
    list.emplace_back(kStarSystem, [](Transform* p) {
        return Burst(p, "FX_star", 36, PS::MinMax(1.0f, 2.6f), PS::MinMax(0.05f, 0.12f),
                     PS::ColorRange(Color{1, 0.9f, 0.4f, 1}, Color{1, 1, 0.8f, 1}), 0.7f, 0.3f,
                     PS::ShapeType::Sphere, 0.1f);
    });
    // Thrown upward from a half sphere and pulled down by the strongest gravity among these
    // bursts, so the pieces arc and fall.
    list.emplace_back(kBrokenSystem, [](Transform* p) {
        return Burst(p, "FX_broken", 26, PS::MinMax(0.8f, 2.0f), PS::MinMax(0.05f, 0.12f),
                     PS::ColorRange(Color{0.8f, 0.8f, 0.9f, 1}, Color{1, 1, 1, 1}), 0.8f, 1.2f,
                     PS::ShapeType::Hemisphere, 0.2f);
    });
    list.emplace_back(kClearSystem, [](Transform* p) {
        return Burst(p, "FX_clear", 90, PS::MinMax(2.0f, 5.0f), PS::MinMax(0.06f, 0.16f),
                     PS::ColorRange(Color{0.4f, 0.8f, 1, 1}, Color{1, 0.6f, 0.9f, 1}), 1.4f, 0.5f,
                     PS::ShapeType::Cone, 0.4f);
    });
    list.emplace_back(kAllComboSystem, [](Transform* p) {
        return Burst(p, "FX_allCombo", 120, PS::MinMax(2.5f, 6.0f), PS::MinMax(0.06f, 0.18f),
                     PS::ColorRange(Color{1, 0.85f, 0.3f, 1}, Color{1, 1, 0.7f, 1}), 1.6f, 0.4f,
                     PS::ShapeType::Sphere, 0.4f);
    });
    list.emplace_back(kPerfectSystem, [](Transform* p) {
        return Burst(p, "FX_perfect", 20, PS::MinMax(0.6f, 1.6f), PS::MinMax(0.05f, 0.1f),
                     PS::ColorRange(Color{1, 0.95f, 0.5f, 1}), 0.45f, 0.0f, PS::ShapeType::Circle, 0.25f);
    });
    list.emplace_back(kCoolSystem, [](Transform* p) {
        return Burst(p, "FX_cool", 12, PS::MinMax(0.4f, 1.0f), PS::MinMax(0.04f, 0.08f),
                     PS::ColorRange(Color{0.6f, 0.9f, 1, 1}), 0.4f, 0.0f, PS::ShapeType::Circle, 0.2f);
    });
    // Speeds and sizes are many times those of the other bursts, 30 to 90 against 0.4 to 1.2 for a
    // tap, so it fits a space measured in much smaller units than the track.
    list.emplace_back(kClick, [](Transform* p) {
        return Burst(p, "FX_click", 16, PS::MinMax(30.0f, 90.0f), PS::MinMax(6.0f, 14.0f),
                     PS::ColorRange(Color{1, 1, 1, 0.9f}), 0.4f, 0.0f, PS::ShapeType::Circle, 4.0f);
    });
    list.emplace_back(kCoin, [](Transform* p) {
        SceneObject* c = BuildCoin(p, "Coin");
        // One full turn a second.
        c->AddComponent<PickupSpin>()->degreesPerSecond = 360.0f;
        return c;
    });
    list.emplace_back(kExtraCoin, [fittings](Transform* p) {
        SceneObject* c = BuildCoin(p, "ExtraCoin");
        // The extra coin gets no spin here; whatever behaviour it has comes from the fitting.
        if (fittings.extraCoin) fittings.extraCoin(c);
        return c;
    });
}
