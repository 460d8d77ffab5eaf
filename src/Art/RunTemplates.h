#pragma once
#include <memory>

#include "Art/ArtFittings.h"
#include "Art/GameArt.h"

namespace Engine {
class Mesh;
class SceneObject;
class Transform;
}  // namespace Engine

// Builders of the run's templates: tiles (normal, colour-change, broken), the star pickup, the
// plain ball, the kid and the ball's death burst, under the paths below. The tile and avatar
// components come through the fittings.
class RunTemplates {
public:
    static constexpr const char* kBlockTemplate = "Prefabs/Block";
    static constexpr const char* kLongBlockTemplate = "Prefabs/LongBlock";
    static constexpr const char* kBrokenBlockTemplate = "Prefabs/BrokenBlock";
    static constexpr const char* kStarTemplate = "Prefabs/Star";
    static constexpr const char* kBallTemplate = "Prefabs/PlayerBall";
    static constexpr const char* kKidTemplate = "Prefabs/PlayerKid";
    static constexpr const char* kKidDeathTemplate = "Prefabs/KidDeath";

    // The templates of this file, for GameArt::Register.
    static void AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings);

    static Engine::SceneObject* BuildBlock(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildLongBlock(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildBrokenBlock(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildStar(Engine::Transform* parent);
    static Engine::SceneObject* BuildBall(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildKid(Engine::Transform* parent, const ArtFittings& fittings = {});
    static Engine::SceneObject* BuildKidDeath(Engine::Transform* parent);
    // The star pickup's mesh, one for the whole process (tiles compare against it).
    static const std::shared_ptr<Engine::Mesh>& StarMesh();

    // Height of a tile's top face above its pivot: the ball rests ballHigh above the pivot.
    static constexpr float kTileTop = 0.065f;
    // Width of the normal tile at x scale 1, and of the colour-change tile spanning all three
    // columns at x scale 1.
    static constexpr float kTileWidth = 0.5f;
    static constexpr float kLongTileWidth = 1.8f;
    static constexpr float kTileDepth = 0.6f;
    // New tiles start thin and grow to their width.
    static constexpr float kSpawnWidthScale = 0.2f;
    // The star and crown pickups' model scales (their meshes are drawn small).
    static constexpr float kStarScale = 10.0f;
};
