#pragma once
#include "Art/GameArt.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// The little stage the skin screen previews a skin on: a ball and the character on a round
// pedestal, each lit as in a run, seen by a camera of their own, with a second camera behind that
// paints a backdrop over the whole screen. Its parts, by name:
//   SkinStage                 root (put it far from any run: the stage lives at its own place)
//   SkinStage/backdropCamera  full screen, draws only the backdrop layer
//   SkinStage/backdrop        a quad behind everything, its "_BaseMap" the screen's gradient
//   SkinStage/camera          draws only the model layer, clears depth; its viewport is the
//                             screen's preview area
//   SkinStage/pedestal        the disc the models stand on
//   SkinStage/ball            a sphere ("_BaseMap" the skin's surface), animator state "Ball"
//   SkinStage/kid             the character (KidModel, its animator with "down"): kid/Bip001/
//                             skin_man, kid/Bip001/man_bag, kid/man_earphone, kid/man_glasses
// Every object carries kModelLayer, the backdrop kBackdropLayer, so no other camera shows them.
class SkinStage {
public:
    static constexpr const char* kTemplatePath = "Prefabs/SkinStage";
    static constexpr int kModelLayer = 9;
    static constexpr int kBackdropLayer = 10;
    static constexpr float kCameraDistance = 3.4f;
    static constexpr float kBackdropDistance = 20.0f;

    static void AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings);
    static Engine::SceneObject* Build(Engine::Transform* parent);
};
