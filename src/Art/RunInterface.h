#pragma once
#include <memory>

#include "Art/ArtFittings.h"
#include "Art/GameArt.h"

namespace Engine {
class SceneObject;
class Sprite;
class Transform;
}  // namespace Engine

// The run's own interface and effect templates: the in-run canvas (score, song progress, the
// three star/crown icons, fever gauge and badge, start hint, pause button, loop banner, skin
// button, and the full-screen steering area), the landing sparks, the fever coin, and the
// camera rig. Registered by GameArt under the paths below; the controller instantiates them. The
// steering component goes on "TouchArea" through the fittings.
class RunInterface {
public:
    static constexpr const char* kCanvasTemplate = "Prefabs/GameCanvas";
    static constexpr const char* kTapTemplate = "Prefabs/TapEffect";
    static constexpr const char* kTapFeverTemplate = "Prefabs/TapFeverEffect";
    static constexpr const char* kCoinTemplate = "Prefabs/CoinEffect";
    // The in-run canvas sorts below the panels' canvas (order 0).
    static constexpr int kCanvasSortingOrder = -10;
    // Sorting order of the in-run interface's touch-burst layer: over every panel canvas.
    static constexpr int kClickLayerOrder = 1000;

    // The templates of this file, for GameArt::Register.
    static void AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings);

    static Engine::SceneObject* BuildCanvas(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildTapEffect(Engine::Transform* parent);
    static Engine::SceneObject* BuildTapFeverEffect(Engine::Transform* parent);
    static Engine::SceneObject* BuildCoinEffect(Engine::Transform* parent);
    // The scrolling camera node ("bgCamera") with the run's camera below it. The node's z
    // measures the distance travelled, like the ball's.
    static Engine::Transform* BuildCameraRig(Engine::Transform* parent);

    // Icon sprites, drawn once.
    static std::shared_ptr<Engine::Sprite> StarSprite(bool bright);
    static std::shared_ptr<Engine::Sprite> CrownSprite(bool bright);
};
