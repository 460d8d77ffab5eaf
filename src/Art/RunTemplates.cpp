/*
 * Builds the run's tiles, star pickup, ball, kid and death burst as object trees. AddTemplates
 * pairs a path with a builder, and a later call to that builder hangs a fresh tree under the given
 * parent. The tile, ball and kid builders gather pointers to the pieces they made and pass them to
 * a fitting callback as the last step, which is how outside components get attached. Tile meshes
 * and materials, the star mesh and the pickup gold are function-local statics shared between
 * objects, while glow materials and the ball's material are made anew for each object.
 */
#include "Art/RunTemplates.h"

#include <memory>
#include <string>

#include "Art/KidAnimations.h"
#include "Art/KidModel.h"
#include "Art/PickupSpin.h"
#include "Art/RunArtwork.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/TrailRenderer.h"
#include "Engine/Resources/Resources.h"

using Engine::Color;
using Engine::Material;
using Engine::SceneObject;
using Engine::Shader;
using Engine::Transform;
using Engine::Vector3;

namespace {

// One instance, made on the first call and used by tiles of all three kinds. Writing a colour into
// this material changes each tile still drawn with it; a tile that needs its own colour must get
// it some other way.
std::shared_ptr<Material> TileTopMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(Shader::Lit(), Color::white(), RunArtwork::TileTexture(0, 0));
        mat->name = "TileTop";
        // A faint glow keeps the tiles readable against dark dressings.
        mat->SetColor(Engine::ShaderProperty::EmissionColor(), Color{0.12f, 0.12f, 0.12f, 1});
        return mat;
    }();
    return m;
}

// Shared like the top material. Alpha blending lets the soft rim of the shadow texture fade into
// whatever lies behind it instead of showing the quad's edges.
std::shared_ptr<Material> TileShadowMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat =
            Material::Create(Shader::Unlit(), RunArtwork::ShadowColor(0, 0), RunArtwork::ShadowTexture());
        mat->name = "TileShadow";
        mat->blendMode = Engine::BlendMode::Alpha;
        return mat;
    }();
    return m;
}

// Returns a new material on each call, so a caller may change its tint without touching other
// effects. Additive blending brightens what is behind, so a black texel leaves the picture as it
// was.
std::shared_ptr<Material> GlowMaterial(Color tint) {
    auto mat = Material::Create(Shader::Particles(), tint, RunArtwork::GlowTexture());
    mat->blendMode = Engine::BlendMode::Additive;
    return mat;
}

// A tile: the root carries the tile component (fitted), "top" the slab and "shadow" a soft patch
// below.
SceneObject* BuildTile(Transform* parent, const char* name, float width, ArtFittings::TileKind kind,
                       const ArtFittings& fittings) {
    SceneObject* root = SceneObject::Create(name, parent);
    // The scale sits on the root, so slab and shadow shrink together: a normal tile starts 0.5 *
    // 0.2 = 0.1 wide and a long one 1.8 * 0.2 = 0.36.
    root->transform()->setLocalScale({RunTemplates::kSpawnWidthScale, 1, 1});
    ArtFittings::TileParts parts{root, kind, nullptr, nullptr};

    // The first tile of any kind builds all four meshes; later tiles reuse them. The shadows are
    // cut a little larger than their slabs so that a rim shows: 0.625 by 0.78 under the 0.5 by 0.6
    // tile, and 1.944 wide under the 1.8 one.
    static std::shared_ptr<Engine::Mesh> normalMesh =
        RunArtwork::TileMesh(RunTemplates::kTileWidth, 0.1f, RunTemplates::kTileDepth);
    static std::shared_ptr<Engine::Mesh> longMesh =
        RunArtwork::TileMesh(RunTemplates::kLongTileWidth, 0.1f, RunTemplates::kTileDepth);
    static std::shared_ptr<Engine::Mesh> normalShadow =
        RunArtwork::ShadowMesh(RunTemplates::kTileWidth * 1.25f, RunTemplates::kTileDepth * 1.3f);
    static std::shared_ptr<Engine::Mesh> longShadow =
        RunArtwork::ShadowMesh(RunTemplates::kLongTileWidth * 1.08f, RunTemplates::kTileDepth * 1.3f);
    // The width only picks between the two prepared mesh pairs and does not size anything itself.
    // 0.5 is not greater than 0.5, so normal and broken tiles take the small pair; 1.8 takes the
    // long one.
    const bool wide = width > RunTemplates::kTileWidth;

    SceneObject* top = SceneObject::Create("top", root->transform());
    top->transform()->setLocalPosition({0, RunTemplates::kTileTop, 0});
    top->AddComponent<Engine::MeshFilter>(wide ? longMesh : normalMesh);
    parts.top = top->AddComponent<Engine::MeshRenderer>(TileTopMaterial());

    SceneObject* shadow = SceneObject::Create("shadow", root->transform());
    shadow->transform()->setLocalPosition({0, -0.12f, 0.05f});
    shadow->AddComponent<Engine::MeshFilter>(wide ? longShadow : normalShadow);
    parts.shadow = shadow->AddComponent<Engine::MeshRenderer>(TileShadowMaterial());
    // Comes last because the callback receives both renderers, which are null in parts until the
    // lines above fill them. With default fittings there is no callback and the tile stays a bare
    // visual.
    if (fittings.tile) fittings.tile(parts);
    return root;
}

}  // namespace

void RunTemplates::AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings) {
    // The lambdas capture the fittings by value, because they run long after the reference passed
    // in here may have ended. Builders that take just a parent need no capture and go in as plain
    // function pointers.
    list.emplace_back(kBlockTemplate, [fittings](Transform* p) { return BuildBlock(p, fittings); });
    list.emplace_back(kLongBlockTemplate, [fittings](Transform* p) { return BuildLongBlock(p, fittings); });
    list.emplace_back(kBrokenBlockTemplate,
                      [fittings](Transform* p) { return BuildBrokenBlock(p, fittings); });
    list.emplace_back(kStarTemplate, &RunTemplates::BuildStar);
    list.emplace_back(kBallTemplate, [fittings](Transform* p) { return BuildBall(p, fittings); });
    list.emplace_back(kKidTemplate, [fittings](Transform* p) { return BuildKid(p, fittings); });
    list.emplace_back(kKidDeathTemplate, &RunTemplates::BuildKidDeath);
}

// Hands out a reference to one static pointer, so a comparison by mesh identity works. Returning a
// freshly built mesh here would break such a comparison even if its shape were the same.
const std::shared_ptr<Engine::Mesh>& RunTemplates::StarMesh() {
    static const std::shared_ptr<Engine::Mesh> mesh = RunArtwork::StarMesh();
    return mesh;
}

SceneObject* RunTemplates::BuildBlock(Transform* parent, const ArtFittings& fittings) {
    return BuildTile(parent, "Block", kTileWidth, ArtFittings::TileKind::Normal, fittings);
}

SceneObject* RunTemplates::BuildLongBlock(Transform* parent, const ArtFittings& fittings) {
    return BuildTile(parent, "LongBlock", kLongTileWidth, ArtFittings::TileKind::Long, fittings);
}

SceneObject* RunTemplates::BuildBrokenBlock(Transform* parent, const ArtFittings& fittings) {
    return BuildTile(parent, "BrokenBlock", kTileWidth, ArtFittings::TileKind::Broken, fittings);
}

SceneObject* RunTemplates::BuildStar(Transform* parent) {
    static std::shared_ptr<Material> gold = [] {
        auto m = Material::Create(Shader::Lit(), Color{1.0f, 0.84f, 0.3f, 1});
        m->name = "Pickup";
        m->SetColor(Engine::ShaderProperty::EmissionColor(), Color{0.55f, 0.38f, 0.05f, 1});
        // Without this the flat star's back faces would be culled and the pickup would vanish for
        // part of a turn.
        m->doubleSided = true;
        return m;
    }();
    SceneObject* root = SceneObject::Create("star", parent);
    root->transform()->setLocalPosition({0, 0.3f, 0});
    SceneObject* model = SceneObject::Create("model", root->transform());
    model->AddComponent<Engine::MeshFilter>(StarMesh());
    // The scale is put on the model and not on the root, so the halo beside it keeps its own size.
    model->transform()->setLocalScale(Vector3::one() * kStarScale);
    model->AddComponent<Engine::MeshRenderer>(gold);
    model->AddComponent<PickupSpin>();
    // A halo behind the pickup.
    SceneObject* halo = SceneObject::Create("halo", root->transform());
    auto* ps = halo->AddComponent<Engine::ParticleSystem>();
    ps->main.loop = true;
    ps->main.duration = 1.0f;
    ps->main.startLifetime = Engine::ParticleSystem::MinMax(0.6f, 0.9f);
    ps->main.startSpeed = Engine::ParticleSystem::MinMax(0.05f, 0.15f);
    ps->main.startSize = Engine::ParticleSystem::MinMax(0.08f, 0.16f);
    ps->main.startColor = Engine::ParticleSystem::ColorRange(Color{1, 0.9f, 0.5f, 0.7f});
    // Eight a second, living 0.6 to 0.9 seconds, keeps roughly five to seven particles around the
    // star.
    ps->emission.rateOverTime = 8.0f;
    ps->shape.shapeType = Engine::ParticleSystem::ShapeType::Sphere;
    ps->shape.radius = 0.1f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color{1, 1, 1, 0};
    ps->setSharedMaterial(GlowMaterial(Color{1, 0.85f, 0.4f, 1}));
    return root;
}

SceneObject* RunTemplates::BuildBall(Transform* parent, const ArtFittings& fittings) {
    // The first skin in the first colour: the run puts on the skin's own colours.
    static const std::shared_ptr<Engine::Texture> firstSkin = RunArtwork::BallTexture(0, 0, 0);
    SceneObject* root = SceneObject::Create("Ball", parent);
    ArtFittings::BallParts parts;
    parts.root = root;
    root->AddComponent<Engine::MeshFilter>(Engine::Mesh::CreateSphere(32, 20, 0.5f));
    // Made per ball rather than kept static, so recolouring one ball for its skin leaves other
    // balls alone.
    auto mat = Material::Create(Shader::Lit(), Color::white(), firstSkin);
    mat->name = "Ball";
    mat->SetColor(Engine::ShaderProperty::EmissionColor(), RunArtwork::BallEmission(0, 0, 0));
    root->AddComponent<Engine::MeshRenderer>()->setMaterial(mat);

    auto* trail = root->AddComponent<Engine::TrailRenderer>();
    trail->time = 0.22f;
    trail->minVertexDistance = 0.05f;
    trail->startWidth = 0.13f;
    trail->endWidth = 0.0f;
    trail->startColor = Color{1, 1, 1, 0.55f};
    trail->endColor = Color{1, 1, 1, 0};
    trail->setSharedMaterial(GlowMaterial(Color::white()));

    // Builds one looping particle tail under the ball. Both tails exist from the start; the flag
    // selects the livelier numbers and whether the tail plays by itself.
    auto tail = [&](const char* name, bool fever) {
        SceneObject* o = SceneObject::Create(name, root->transform());
        auto* ps = o->AddComponent<Engine::ParticleSystem>();
        ps->main.loop = true;
        ps->main.duration = 1.0f;
        // The fever tail stays silent until something plays it through the pointer handed over in
        // parts.
        ps->main.playOnAwake = !fever;
        // World space leaves emitted particles where they were born, so the moving ball draws them
        // out into a tail. In local space they would travel along with it.
        ps->main.simulationSpace = Engine::ParticleSystem::SimulationSpace::World;
        ps->main.startLifetime =
            fever ? Engine::ParticleSystem::MinMax(0.35f, 0.6f) : Engine::ParticleSystem::MinMax(0.25f, 0.4f);
        ps->main.startSpeed = Engine::ParticleSystem::MinMax(0.05f, fever ? 0.5f : 0.2f);
        ps->main.startSize = fever ? Engine::ParticleSystem::MinMax(0.06f, 0.14f)
                                   : Engine::ParticleSystem::MinMax(0.03f, 0.07f);
        ps->main.startColor = fever ? Engine::ParticleSystem::ColorRange(Color{1, 0.55f, 0.2f, 0.9f},
                                                                         Color{1, 0.95f, 0.4f, 0.9f})
                                    : Engine::ParticleSystem::ColorRange(Color{1, 1, 1, 0.6f});
        // With the lifetimes above, this gives about 31 to 54 live particles in fever and 9 to 14
        // otherwise.
        ps->emission.rateOverTime = fever ? 90.0f : 35.0f;
        ps->shape.shapeType = Engine::ParticleSystem::ShapeType::Sphere;
        ps->shape.radius = 0.5f;  // in the ball's own units: its surface
        ps->sizeOverLifetime.enabled = true;
        ps->sizeOverLifetime.end = 0.2f;
        ps->colorOverLifetime.enabled = true;
        ps->colorOverLifetime.end = Color{1, 1, 1, 0};
        ps->setSharedMaterial(GlowMaterial(Color::white()));
        return ps;
    };
    parts.normalTail = tail("normalTail", false);
    parts.feverTail = tail("feverTail", true);
    parts.trail = trail;
    if (fittings.ball) fittings.ball(parts);
    return root;
}

SceneObject* RunTemplates::BuildKid(Transform* parent, const ArtFittings& fittings) {
    SceneObject* root = SceneObject::Create("Kid", parent);
    ArtFittings::KidParts parts;
    parts.root = root;
    // The root carries this scale, so offsets of its children are multiplied by it. The model's
    // drop is therefore divided by it first: (0.065 - 0.15) / 0.42 is about -0.2 locally, which
    // comes out as -0.085 outside the root.
    constexpr float kKidScale = 0.42f;
    root->transform()->setLocalScale(Vector3::one() * kKidScale);
    SceneObject* man = KidModel::Build(root->transform());
    // Feet on the tile top: the avatar's pivot rides ballHigh above the tile pivot.
    man->transform()->setLocalPosition({0, (kTileTop - 0.15f) / kKidScale, 0});
    man->transform()->setLocalEulerAngles({0, 180, 0});
    KidAnimations::AddTo(*man->AddComponent<Engine::Animator>());

    // Left is built before right, and parts.trails keeps that order. The sideways offset is in the
    // root's scaled units: 0.35 * 0.42 is about 0.15 from the middle.
    for (float side : {-1.0f, 1.0f}) {
        SceneObject* o = SceneObject::Create(side < 0 ? "trailL" : "trailR", root->transform());
        o->transform()->setLocalPosition({0.35f * side, 0.45f, 0});
        auto* trail = o->AddComponent<Engine::TrailRenderer>();
        trail->time = 0.35f;
        trail->minVertexDistance = 0.05f;
        trail->startWidth = 0.06f;
        trail->endWidth = 0.0f;
        trail->startColor = Color{0.6f, 0.9f, 1, 0.8f};
        trail->endColor = Color{0.6f, 0.9f, 1, 0};
        trail->setSharedMaterial(GlowMaterial(Color::white()));
        // Both trails start switched off. They are reachable through parts.trails, so whoever
        // receives the parts can turn them on.
        o->SetActive(false);
        parts.trails.push_back(o);
    }
    if (fittings.kid) fittings.kid(parts);
    return root;
}

// A one-shot effect: it neither loops nor starts by itself, so the code that instantiates it has
// to play it.
SceneObject* RunTemplates::BuildKidDeath(Transform* parent) {
    SceneObject* root = SceneObject::Create("KidDeath", parent);
    auto* ps = root->AddComponent<Engine::ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 1.0f;
    ps->main.playOnAwake = false;
    ps->main.simulationSpace = Engine::ParticleSystem::SimulationSpace::World;
    ps->main.startLifetime = Engine::ParticleSystem::MinMax(0.45f, 0.9f);
    ps->main.startSpeed = Engine::ParticleSystem::MinMax(1.2f, 3.2f);
    ps->main.startSize = Engine::ParticleSystem::MinMax(0.04f, 0.11f);
    ps->main.startColor = Engine::ParticleSystem::ColorRange(Color{1, 1, 1, 1}, Color{1, 0.85f, 0.5f, 1});
    ps->main.gravityModifier = 0.6f;
    ps->emission.rateOverTime = 0.0f;
    // With a continuous rate of zero, this burst is the sole source of particles: 40 at time zero,
    // in a single cycle.
    ps->emission.SetBursts({Engine::ParticleSystem::Burst{0.0f, 40, 1, 0.01f}});
    ps->shape.shapeType = Engine::ParticleSystem::ShapeType::Sphere;
    ps->shape.radius = 0.05f;
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.end = 0.1f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color{1, 1, 1, 0};
    ps->setSharedMaterial(GlowMaterial(Color::white()));
    return root;
}
