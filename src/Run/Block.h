#pragma once
#include <memory>

#include "Art/RunTemplates.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Records/NoteType.h"
#include "Run/GameManager.h"

class BrokenBlock;

// One tile of the track: a tile the ball must land on, a decoy beside one, a wide colour-change
// tile, or a start or lead-in tile. The builder places and (re)initialises tiles, the ball reads
// them to judge landings. A tile of a segment without decoys may slide between the outer
// columns while the run plays.
class Block : public Engine::Component {
public:
    NoteType Type = NoteType::Normal;
    GameManager::ColorType BallColor = GameManager::ColorType::Blue;
    bool IsChangeColorBlock = false;  // never a miss; gives the ball its colour
    int BrokenIndex = 0;              // decoys beside the tiles of this segment: 0, 1 or 2
    float brokenPosX = 0.0f;          // column of the (last placed) decoy
    float Speed = 0.0f;               // sideways, units per second
    int Key = 0;
    Engine::Ref<BrokenBlock> Broken;             // slot for an attached broken tile
    Engine::Ref<Engine::SceneObject> star;       // the pickup of a Star tile, made on first need
    Engine::Ref<Engine::MeshFilter> meshFilter;  // of the pickup's "model" child
    bool moveFlag = true;                        // sliding towards +x
    Engine::Ref<Engine::MeshRenderer> blockRenderer;
    Engine::Ref<Engine::MeshRenderer> shadowRenderer;
    // Where the builder put the tile along the track, exactly. The transform holds it rounded to
    // float, which thousands of units down the track is too coarse to time a hop by.
    double trackZ = 0.0;

    // Uniform scales that make the two pickup meshes the same size on the tile.
    static constexpr float kStarScale = RunTemplates::kStarScale;
    static constexpr float kCrownScale = 0.2f;

    // The tile's distance along the track: trackZ while the transform still stands there, the
    // transform's own z once something else has moved the tile.
    double TrackZ() const;

    void InitBlock(NoteType noteType, GameManager::ColorType color, float moveSpeed, int key,
                   bool isChangeColor, int brokenIndex);
    void SetStarActive(bool active);
    // Texture property `id` of the top material.
    void SetBlockTextures(int id, std::shared_ptr<Engine::Texture> texture);
    // Colour property `id` of the shadow material.
    void SetBlockShadowColor(int id, Engine::Color color);

    void Update() override;

    // One sliding step of `dt` seconds (what the per-frame update does while the run plays).
    void Slide(float dt);
};
