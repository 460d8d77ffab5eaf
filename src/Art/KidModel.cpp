/*
 * Assembles the figure in two passes: first a tree of empty bone objects, then four skinned
 * renderers whose coloured pieces are each tied to one bone. Piece bakes a primitive's size, place
 * and colour into a mesh in bone space, so turning a bone carries its pieces along. Bones must
 * exist before the pieces that name them, and their names and nesting are the paths KidAnimations
 * drives.
 */
#include "Art/KidModel.h"

#include <memory>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/SkinnedMeshRenderer.h"

using namespace Engine;
namespace {
// One coloured piece: a primitive scaled and placed in its bone's space.
std::shared_ptr<Mesh> Piece(const std::shared_ptr<Mesh>& prim, Vector3 scale, Vector3 offset, Color c,
                            Quaternion rot = Quaternion::identity()) {
    // The primitive is copied into a new mesh, so the shared box, sphere and cylinder can be
    // reused for other pieces.
    auto m = std::make_shared<Mesh>();
    m->Append(*prim, Matrix4x4::TRS(offset, rot, scale));
    // Has to follow Append, because the colour list needs one entry per vertex and the mesh is
    // empty before it.
    m->colors.assign(m->vertices.size(), c);
    m->Apply();
    return m;
}

Transform* Bone(const char* name, Transform* parent, Vector3 localPos) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->setLocalPosition(localPos);
    return o->transform();
}

SkinnedMeshRenderer* Skin(const char* name, Transform* parent, const char* materialName) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* r = o->AddComponent<SkinnedMeshRenderer>();
    // A new material per renderer lets one part's texture change without touching the others.
    auto mat = std::make_shared<Material>(Shader::Lit());
    mat->name = materialName;
    r->setSharedMaterial(std::move(mat));
    return r;
}

const Color kSkinTone = Color::FromBytes(241, 194, 160);
const Color kHair = Color::FromBytes(60, 40, 30);
const Color kShirt = Color::FromBytes(240, 240, 245);
const Color kTrousers = Color::FromBytes(70, 90, 140);
const Color kShoes = Color::FromBytes(40, 40, 45);
const Color kBag = Color::FromBytes(235, 120, 40);
const Color kGadget = Color::FromBytes(25, 25, 30);
}  // namespace

SceneObject* KidModel::Build(Transform* parent) {
    SceneObject* man = SceneObject::Create("man", parent);
    Transform* root = man->transform();
    // Offsets are relative to the parent and add up: hips 0.52, thigh 0.50, calf 0.28. The shoe
    // centre sits 0.25 lower at 0.03, so with a unit box 0.06 high the sole rests at 0.
    Transform* hips = Bone("Bip001", root, {0, 0.52f, 0});
    Transform* spine = Bone("Spine", hips, {0, 0.02f, 0});
    Transform* head = Bone("Head", spine, {0, 0.33f, 0});
    Transform* armL = Bone("L_UpperArm", spine, {-0.17f, 0.28f, 0});
    Transform* armR = Bone("R_UpperArm", spine, {0.17f, 0.28f, 0});
    Transform* thighL = Bone("L_Thigh", hips, {-0.07f, -0.02f, 0});
    Transform* thighR = Bone("R_Thigh", hips, {0.07f, -0.02f, 0});
    Transform* calfL = Bone("L_Calf", thighL, {0, -0.22f, 0});
    Transform* calfR = Bone("R_Calf", thighR, {0, -0.22f, 0});

    auto box = Mesh::Box(), sphere = Mesh::Sphere(), cyl = Mesh::Cylinder();
    SkinnedMeshRenderer* skin = Skin("skin_man", hips, "man_skin");
    skin->AddPiece(Piece(box, {0.26f, 0.30f, 0.16f}, {0, 0.15f, 0}, kShirt), spine);
    skin->AddPiece(Piece(sphere, {0.24f, 0.24f, 0.24f}, {0, 0.1f, 0}, kSkinTone), head);
    skin->AddPiece(Piece(sphere, {0.255f, 0.16f, 0.255f}, {0, 0.17f, -0.01f}, kHair), head);
    for (Transform* arm : {armL, armR}) {
        skin->AddPiece(Piece(cyl, {0.08f, 0.14f, 0.08f}, {0, -0.14f, 0}, kShirt), arm);
        skin->AddPiece(Piece(sphere, {0.08f, 0.08f, 0.08f}, {0, -0.3f, 0}, kSkinTone), arm);
    }
    // The offset of -0.11 is half the 0.22 between thigh and calf bones, which centres the piece
    // between the two joints.
    for (Transform* thigh : {thighL, thighR})
        skin->AddPiece(Piece(cyl, {0.1f, 0.11f, 0.1f}, {0, -0.11f, 0}, kTrousers), thigh);
    for (Transform* calf : {calfL, calfR}) {
        skin->AddPiece(Piece(cyl, {0.09f, 0.11f, 0.09f}, {0, -0.11f, 0}, kTrousers), calf);
        skin->AddPiece(Piece(box, {0.1f, 0.06f, 0.16f}, {0, -0.25f, 0.03f}, kShoes), calf);
    }

    SkinnedMeshRenderer* bag = Skin("man_bag", hips, "man_bag");
    // Negative z is behind the figure, since it faces +z. The second, darker piece sits further
    // back, on the outside of the bag.
    bag->AddPiece(Piece(box, {0.2f, 0.24f, 0.08f}, {0, 0.16f, -0.12f}, kBag), spine);
    bag->AddPiece(Piece(box, {0.16f, 0.06f, 0.03f}, {0, 0.06f, -0.17f}, kBag * 0.8f), spine);

    // The object hangs under the root, but its pieces are bound to the head bone and follow the
    // head; the glasses work the same way.
    SkinnedMeshRenderer* phones = Skin("man_earphone", root, "man_earphone");
    // Scale applies before rotation, so the thin 0.02 runs along the cylinder's own axis, which
    // this turn lays from y onto x to put flat discs at the ears.
    Quaternion sideways = Quaternion::Euler(0, 0, 90);
    phones->AddPiece(Piece(cyl, {0.09f, 0.02f, 0.09f}, {-0.125f, 0.1f, 0}, kGadget, sideways), head);
    phones->AddPiece(Piece(cyl, {0.09f, 0.02f, 0.09f}, {0.125f, 0.1f, 0}, kGadget, sideways), head);
    phones->AddPiece(Piece(box, {0.27f, 0.02f, 0.03f}, {0, 0.235f, 0}, kGadget), head);

    SkinnedMeshRenderer* glasses = Skin("man_glasses", root, "man_glasses");
    // Tips the cylinder's axis from y onto z, so the lenses face forward.
    Quaternion facing = Quaternion::Euler(90, 0, 0);
    glasses->AddPiece(Piece(cyl, {0.07f, 0.006f, 0.07f}, {-0.05f, 0.11f, 0.118f}, kGadget, facing), head);
    glasses->AddPiece(Piece(cyl, {0.07f, 0.006f, 0.07f}, {0.05f, 0.11f, 0.118f}, kGadget, facing), head);
    glasses->AddPiece(Piece(box, {0.04f, 0.01f, 0.01f}, {0, 0.115f, 0.12f}, kGadget), head);
    return man;
}
