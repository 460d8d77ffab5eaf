#pragma once

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// Builders of the run's templates: tiles (normal, colour-change, broken), the star pickup, the
// plain ball, the kid and the ball's death burst. Registered under the paths GameResources names.
class RunTemplates {
public:
    // Registers every template (again is harmless).
    static void Register();

    static Engine::SceneObject* BuildBlock(Engine::Transform* parent);
    static Engine::SceneObject* BuildLongBlock(Engine::Transform* parent);
    static Engine::SceneObject* BuildBrokenBlock(Engine::Transform* parent);
    static Engine::SceneObject* BuildStar(Engine::Transform* parent);
    static Engine::SceneObject* BuildBall(Engine::Transform* parent);
    static Engine::SceneObject* BuildKid(Engine::Transform* parent);
    static Engine::SceneObject* BuildKidDeath(Engine::Transform* parent);

    // Height of a tile's top face above its pivot: the ball rests ballHigh above the pivot.
    static constexpr float kTileTop = 0.065f;
    // Width of the normal tile at x scale 1, and of the colour-change tile spanning all three
    // columns at x scale 1.
    static constexpr float kTileWidth = 0.5f;
    static constexpr float kLongTileWidth = 1.8f;
    static constexpr float kTileDepth = 0.6f;
    // New tiles start thin and grow to their width.
    static constexpr float kSpawnWidthScale = 0.2f;
};
