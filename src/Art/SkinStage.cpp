/*
 * Builds a small preview scene of two cameras, a backdrop, a pedestal, a ball and a figure, and
 * offers its builder to a template list. Visibility is settled by layers: one camera sees only the
 * backdrop's layer, the other only the models', and their depths set the order in which the two
 * pictures are laid over each other. Build makes the objects first and gives out the model layer
 * at the end, because the layer is pushed down only to children that exist by then.
 */
#include "Art/SkinStage.h"

#include "Art/KidAnimations.h"
#include "Art/KidModel.h"
#include "Art/RunArtwork.h"
#include "Engine/Anim/AnimationClip.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Shader.h"

using Engine::Color;
using Engine::Material;
using Engine::SceneObject;
using Engine::Vector3;

namespace {

// Walks the whole subtree, inactive objects included. A child attached after the call keeps its
// own layer.
void SetLayer(SceneObject* o, int layer) {
    o->layer = layer;
    Engine::Transform* t = o->transform();
    for (int i = 0; i < t->childCount(); ++i) SetLayer(t->GetChild(i)->gameObject(), layer);
}

SceneObject* MeshObject(const char* name, Engine::Transform* parent, std::shared_ptr<Engine::Mesh> mesh,
                        std::shared_ptr<Material> material) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->AddComponent<Engine::MeshFilter>(std::move(mesh));
    o->AddComponent<Engine::MeshRenderer>()->setMaterial(std::move(material));
    return o;
}

// The preview ball's one state: a small hop with a turn, over and over.
std::shared_ptr<Engine::AnimationClip> BallHop() {
    // The loop lasts 1.8 seconds: up to 0.8 and back by 0.9, then at rest. The first and last keys
    // agree, so the restart does not show; the rest height of 0.5 is the ball's radius.
    auto c = std::make_shared<Engine::AnimationClip>("Ball", true);
    c->SetPosition("",
                   {{0, {0, 0.5f, 0}}, {0.45f, {0, 0.8f, 0}}, {0.9f, {0, 0.5f, 0}}, {1.8f, {0, 0.5f, 0}}});
    // Half a turn per 0.9 seconds; 360 degrees faces the same way as 0, so the loop closes.
    c->SetRotation("", {{0, {0, 0, 0}}, {0.9f, {0, 180, 0}}, {1.8f, {0, 360, 0}}});
    // The ball is flattened at take-off and again, less strongly, at 1.0, just after it lands.
    c->SetScale("", {{0, {1.06f, 0.92f, 1.06f}},
                     {0.12f, {1, 1, 1}},
                     {0.9f, {1, 1, 1}},
                     {1.0f, {1.04f, 0.95f, 1.04f}},
                     {1.1f, {1, 1, 1}},
                     {1.8f, {1.06f, 0.92f, 1.06f}}});
    return c;
}

}  // namespace

void SkinStage::AddTemplates(GameArt::TemplateList& list, const ArtFittings&) {
    list.emplace_back(kTemplatePath, &SkinStage::Build);
}

SceneObject* SkinStage::Build(Engine::Transform* parent) {
    SceneObject* root = SceneObject::Create("SkinStage", parent);
    Engine::Transform* r = root->transform();

    // Both cameras look down the stage's -z from its +z side, so the figure shows its face.
    const Vector3 eye{0, 1.15f, kCameraDistance};
    SceneObject* backCam = SceneObject::Create("backdropCamera", r);
    backCam->transform()->setLocalPosition(eye);
    backCam->transform()->setLocalEulerAngles({8, 180, 0});
    auto* bc = backCam->AddComponent<Engine::Camera>();
    bc->fieldOfView = 30;
    bc->clearFlags = Engine::CameraClearFlags::SolidColor;
    bc->backgroundColor = Color::FromBytes(24, 18, 60);
    bc->depth = 20;
    bc->cullingMask = 1 << kBackdropLayer;
    // The quad stands at 20, so a far plane of 40 keeps it well inside the view.
    bc->farClipPlane = kBackdropDistance * 2;
    auto backdropMat = Material::Create(Engine::Shader::Unlit(), Color::white(), nullptr);
    // As a child of its camera the quad stays straight ahead of it; a lookup by path goes through
    // backdropCamera.
    SceneObject* backdrop =
        MeshObject("backdrop", backCam->transform(), Engine::Mesh::CreateQuad(1, 1), std::move(backdropMat));
    backdrop->transform()->setLocalPosition({0, 0, kBackdropDistance});
    SetLayer(backCam, kBackdropLayer);

    SceneObject* cam = SceneObject::Create("camera", r);
    cam->transform()->setLocalPosition(eye);
    cam->transform()->setLocalEulerAngles({8, 180, 0});
    auto* c = cam->AddComponent<Engine::Camera>();
    c->fieldOfView = 30;
    // Clearing only depth keeps the backdrop already painted at depth 20, while nothing in it can
    // hide the models.
    c->clearFlags = Engine::CameraClearFlags::Depth;
    c->depth = 21;
    c->cullingMask = 1 << kModelLayer;
    c->farClipPlane = 40;

    auto pedestalMat = Material::Create(Engine::Shader::Lit(), Color::FromBytes(70, 58, 140), nullptr);
    SceneObject* pedestal =
        MeshObject("pedestal", r, Engine::Mesh::CreateCylinder(48, 0.85f, 0.16f), std::move(pedestalMat));
    // Half of the 0.16 height, which puts the top face at y 0, where the models stand.
    pedestal->transform()->setLocalPosition({0, -0.08f, 0});
    auto rimMat = Material::Create(Engine::Shader::Unlit(), Color::FromBytes(40, 212, 255), nullptr);
    SceneObject* rim = MeshObject("rim", pedestal->transform(), Engine::Mesh::CreateCylinder(48, 0.9f, 0.06f),
                                  std::move(rimMat));
    // Relative to the pedestal, so the rim's centre lies at -0.14 on the stage.
    rim->transform()->setLocalPosition({0, -0.06f, 0});

    auto ballMat = Material::Create(Engine::Shader::Lit(), Color::white(), RunArtwork::BallTexture(0, 0, 0));
    ballMat->SetColor(Engine::ShaderProperty::EmissionColor(), RunArtwork::BallEmission(0, 0, 0));
    SceneObject* ball = MeshObject("ball", r, Engine::Mesh::CreateSphere(40, 24, 0.5f), std::move(ballMat));
    ball->transform()->setLocalPosition({0, 0.5f, 0});
    auto* ballAnim = ball->AddComponent<Engine::Animator>();
    ballAnim->AddState("Ball", BallHop());
    ballAnim->defaultState = "Ball";

    SceneObject* kid = KidModel::Build(r);
    kid->setName("kid");
    kid->transform()->setLocalScale(Vector3::one() * 1.25f);
    KidAnimations::AddTo(*kid->AddComponent<Engine::Animator>());
    // The stage opens with the ball showing; the figure waits hidden until it is activated.
    kid->SetActive(false);

    SetLayer(pedestal, kModelLayer);
    SetLayer(ball, kModelLayer);
    SetLayer(kid, kModelLayer);
    // Root and camera are set singly. SetLayer on the root would also reach the backdrop and move
    // it off the layer its camera draws.
    root->layer = kModelLayer;
    cam->layer = kModelLayer;
    return root;
}
