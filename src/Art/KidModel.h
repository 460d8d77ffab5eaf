#pragma once
#include <string>

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// The character that replaces the ball for the character skins: a small figure of primitives,
// about one unit tall, feet at the origin, facing +z. Its parts carry the names the run looks
// up:
//   man                      root
//   man/Bip001               hips bone; Spine, Head, arms and legs are bones below it
//   man/Bip001/skin_man      the skin (SkinnedMeshRenderer over the bones, one material)
//   man/Bip001/man_bag       backpack (SkinnedMeshRenderer)
//   man/man_earphone         earphones (SkinnedMeshRenderer on the head bone)
//   man/man_glasses          glasses (SkinnedMeshRenderer on the head bone)
// Each part has its own lit material (white, "_BaseMap" unset); the pieces' vertex colours give
// skin, clothes and hair, and a "_BaseMap" texture tints them.
class KidModel {
public:
    static constexpr const char* kTemplatePath = "Prefabs/Kid";
    // Builds the figure under `parent` and returns "man".
    static Engine::SceneObject* Build(Engine::Transform* parent);
};
