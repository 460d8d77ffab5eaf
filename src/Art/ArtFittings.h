#pragma once
#include <functional>
#include <vector>

namespace Engine {
class MeshRenderer;
class ParticleSystem;
class SceneObject;
class TrailRenderer;
}  // namespace Engine

// Where the game's own components go on Art's templates. Art draws a tile, an avatar, the stage
// ring or the in-run interface; what makes them a tile the ball lands on, a ball that hops or a
// steering area belongs to the module above that owns that behaviour. That module hands its
// fittings to GameArt::Register, and each template calls its fitting once its parts are built.
// A template whose fitting is empty is built as a picture only (demos, art tests).
struct ArtFittings {
    enum class TileKind { Normal, Long, Broken };
    struct TileParts {
        Engine::SceneObject* root = nullptr;
        TileKind kind = TileKind::Normal;
        Engine::MeshRenderer* top = nullptr;     // the slab
        Engine::MeshRenderer* shadow = nullptr;  // the soft patch below it
    };
    struct BallParts {
        Engine::SceneObject* root = nullptr;  // carries the mesh, its material and the trail
        Engine::ParticleSystem* normalTail = nullptr;
        Engine::ParticleSystem* feverTail = nullptr;
        Engine::TrailRenderer* trail = nullptr;
    };
    struct KidParts {
        Engine::SceneObject* root = nullptr;  // "man" below it is the figure
        std::vector<Engine::SceneObject*> trails;
    };

    std::function<void(const TileParts&)> tile;
    std::function<void(const BallParts&)> ball;
    std::function<void(const KidParts&)> kid;
    std::function<void(Engine::SceneObject* ring)> stagePulse;    // the sound stage's ring
    std::function<void(Engine::SceneObject* coin)> extraCoin;     // the coin beside the track
    std::function<void(Engine::SceneObject* area)> steeringArea;  // full screen of the in-run interface
    // Full screen of the in-run interface, over everything: where a touch outside play bursts.
    std::function<void(Engine::SceneObject* layer)> clickLayer;
};
