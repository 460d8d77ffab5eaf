#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Art/BallColor.h"
#include "Art/BlockColor.h"
#include "Art/RunTemplates.h"
#include "Art/SceneAsset.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Sprite.h"

// The run's asset table: colour sets of the tiles and of every ball skin, the pickup meshes and
// the templates the run instantiates, all of it drawn by Art. One shared table for the whole
// process (GameManager::GameAssets); building it draws the textures and registers the game's art
// with the run's components fitted (RunFittings).
class GameResources {
public:
    static constexpr int kBallSkinCount = 14;  // skins 1001 to 1014

    // Template paths of the run's own objects.
    static constexpr const char* kBlockTemplate = RunTemplates::kBlockTemplate;
    static constexpr const char* kLongBlockTemplate = RunTemplates::kLongBlockTemplate;
    static constexpr const char* kBrokenBlockTemplate = RunTemplates::kBrokenBlockTemplate;
    static constexpr const char* kStarTemplate = RunTemplates::kStarTemplate;
    static constexpr const char* kBallTemplate = RunTemplates::kBallTemplate;
    static constexpr const char* kKidTemplate = RunTemplates::kKidTemplate;
    static constexpr const char* kKidDeathTemplate = RunTemplates::kKidDeathTemplate;

    // The process-wide table, built on first use.
    static const std::shared_ptr<GameResources>& Shared();

    // The scene dressings, and the same by their index (filled by BuildDictionary).
    std::vector<SceneAsset> sceneObjects;
    std::unordered_map<int, SceneAsset> SceneDictionary;
    // Skin s uses entry (s modulo 1000) - 1.
    std::vector<BallColor> ballColors;
    BlockColor blockColor;
    // Whether ballColors and blockColor carry the colour marks (colour-blind mode) or the plain
    // colours. Switching swaps their contents in place, so references into them stay good; tiles
    // and balls put on their textures anew at every run's set-up, which is where the run asks.
    void UseColorMarks(bool marked);
    bool colorMarks() const { return marked_; }
    std::string starGameObject = kStarTemplate;  // star pickup of Star tiles
    std::shared_ptr<Engine::Mesh> crownMesh;
    std::shared_ptr<Engine::Mesh> starMesh;
    std::string kidSystem = kKidDeathTemplate;  // death burst of the ball
    std::string coinGameObject;                 // coin shown on fever landings
    std::string extraCoin;                      // extra coin pickup
    std::shared_ptr<Engine::Sprite> starBrightSprite, starDarkSprite, crownBrightSprite, crownDarkSprite;
    std::string tapSystem, tapFeverSystem;  // landing effects outside and inside fever
    std::string starSystem;
    std::string brokenSystem;
    std::string clearSystem, allComboSystem;  // end of a finished run; the second when all perfect
    std::string perfectSystem, coolSystem;    // judgement effects of the scene
    // Tile templates used until a dressing brings its own.
    std::string block = kBlockTemplate;
    std::string longBlock = kLongBlockTemplate;
    std::string brokenBlock = kBrokenBlockTemplate;
    std::string ballPrefab = kBallTemplate;
    std::string kidPrefab = kKidTemplate;

    // The table's enable step: when the dictionary is empty, every dressing goes in under its
    // index (a later entry with the same index wins, and is logged).
    void BuildDictionary();
    // Dressing `index`, or null when the table has none.
    const SceneAsset* FindScene(int index) const;

    // The colour set of a skin id, or null when the id names no entry.
    const BallColor* BallColorOfSkin(int skinId) const;

    // Draws every texture and mesh and registers the templates (what Shared() does once).
    GameResources();

private:
    struct ColorSets {
        BlockColor block;
        std::vector<BallColor> balls;
    };
    static ColorSets DrawColorSets(bool marked);

    bool marked_ = false;
    ColorSets other_;  // the set not in use; the marked one is drawn the first time it is asked for
    bool otherDrawn_ = false;
};
