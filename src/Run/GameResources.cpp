/*
 * Builds the run's shared art table and answers lookups in it. The constructor draws the plain
 * colour set, takes meshes, template names and icons from the Art helpers, then indexes the
 * dressings by number. Marked textures are drawn on the first request for them, after which
 * switching modes just exchanges the two sets.
 */
#include "Run/GameResources.h"

#include <algorithm>
#include <utility>

#include "Art/ColorScheme.h"
#include "Art/RunArtwork.h"
#include "Art/RunTemplates.h"
#include "Art/SceneArtwork.h"
#include "Engine/Core/Log.h"
#include "Run/RunFittings.h"

const std::shared_ptr<GameResources>& GameResources::Shared() {
    static std::shared_ptr<GameResources> shared = std::make_shared<GameResources>();
    return shared;
}

GameResources::ColorSets GameResources::DrawColorSets(bool marked) {
    ColorSets sets;
    BlockColor& block = sets.block;
    for (int c = 0; c < 3; ++c) {
        block.colorsGroup1[c] = RunArtwork::TileTexture(c, 0, marked);
        block.colorsGroup2[c] = RunArtwork::TileTexture(c, 1, marked);
    }
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c) {
            // These tables are flat, unlike the per-group textures above, so Index folds colour
            // and group into one slot.
            block.longBlockTexts[ColorScheme::Index(c, g)] = RunArtwork::LongTileTexture(c, g, marked);
            block.shadowColors[ColorScheme::Index(c, g)] = RunArtwork::ShadowColor(c, g);
        }
    sets.balls.resize(kBallSkinCount);
    for (int s = 0; s < kBallSkinCount; ++s) {
        BallColor& bc = sets.balls[s];
        for (int c = 0; c < 3; ++c) {
            bc.colorsGroup1[c] = RunArtwork::BallTexture(s, c, 0, marked);
            bc.colorsGroup2[c] = RunArtwork::BallTexture(s, c, 1, marked);
        }
        for (int g = 0; g < 2; ++g)
            for (int c = 0; c < 3; ++c)
                bc.emissionColor[ColorScheme::Index(c, g)] = RunArtwork::BallEmission(s, c, g);
    }
    return sets;
}

void GameResources::UseColorMarks(bool marked) {
    if (marked == marked_) return;
    // One draw is enough: after the first switch to marked, other_ holds the plain set, and each
    // later switch swaps the two back without drawing.
    if (!otherDrawn_) {
        other_ = DrawColorSets(marked);
        otherDrawn_ = true;
    }
    std::swap(blockColor, other_.block);
    // Element by element: a run may hold a pointer to a skin's entry.
    const size_t n = std::min(ballColors.size(), other_.balls.size());
    // Swapping the whole vectors would exchange their buffers and leave such a pointer on the set
    // that is not in use.
    for (size_t i = 0; i < n; ++i) std::swap(ballColors[i], other_.balls[i]);
    marked_ = marked;
}

GameResources::GameResources() {
    ColorSets plain = DrawColorSets(false);
    blockColor = std::move(plain.block);
    ballColors = std::move(plain.balls);
    starMesh = RunTemplates::StarMesh();
    crownMesh = RunArtwork::CrownMesh();
    RunFittings::RegisterArt();
    coinGameObject = SceneArtwork::kCoin;
    extraCoin = SceneArtwork::kExtraCoin;
    tapSystem = SceneArtwork::kTapSystem;
    tapFeverSystem = SceneArtwork::kTapFeverSystem;
    starSystem = SceneArtwork::kStarSystem;
    brokenSystem = SceneArtwork::kBrokenSystem;
    clearSystem = SceneArtwork::kClearSystem;
    allComboSystem = SceneArtwork::kAllComboSystem;
    perfectSystem = SceneArtwork::kPerfectSystem;
    coolSystem = SceneArtwork::kCoolSystem;
    starBrightSprite = SceneArtwork::IconSprite(true, true);
    starDarkSprite = SceneArtwork::IconSprite(true, false);
    crownBrightSprite = SceneArtwork::IconSprite(false, true);
    crownDarkSprite = SceneArtwork::IconSprite(false, false);
    for (int d = 0; d < SceneArtwork::kDressings; ++d) sceneObjects.push_back(SceneArtwork::MakeAsset(d));
    // Has to follow the loop that fills sceneObjects, since the dictionary is built from that
    // list.
    BuildDictionary();
}

void GameResources::BuildDictionary() {
    // A filled dictionary is left alone, so a repeated call neither copies again nor logs
    // duplicates. Entries are copies: later edits to sceneObjects don't reach them.
    if (!SceneDictionary.empty()) return;
    SceneDictionary.reserve(8);
    for (const SceneAsset& a : sceneObjects) {
        if (SceneDictionary.count(a.index))
            Engine::Log::Warning("GameResources", "two dressings under index ", a.index,
                                 "; the later one is used");
        SceneDictionary[a.index] = a;
    }
}

const SceneAsset* GameResources::FindScene(int index) const {
    auto it = SceneDictionary.find(index);
    return it == SceneDictionary.end() ? nullptr : &it->second;
}

const BallColor* GameResources::BallColorOfSkin(int skinId) const {
    // Skin 1001 gives entry 0 and 1014 gives 13; 1000 gives -1 and 1015 gives 14, both refused
    // with null. The thousands digit is ignored, so 2001 also gives entry 0.
    int i = skinId % 1000 - 1;
    if (skinId < 0 || i < 0 || i >= static_cast<int>(ballColors.size())) return nullptr;
    return &ballColors[i];
}
