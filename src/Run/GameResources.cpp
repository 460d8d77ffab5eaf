#include "Run/GameResources.h"

#include "Run/RunArtwork.h"
#include "Run/RunTemplates.h"

const std::shared_ptr<GameResources>& GameResources::Shared() {
    static std::shared_ptr<GameResources> shared = std::make_shared<GameResources>();
    return shared;
}

GameResources::GameResources() {
    for (int c = 0; c < 3; ++c) {
        blockColor.colorsGroup1[c] = RunArtwork::TileTexture(c, 0);
        blockColor.colorsGroup2[c] = RunArtwork::TileTexture(c, 1);
    }
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c) {
            blockColor.longBlockTexts[c + 3 * g] = RunArtwork::LongTileTexture(c, g);
            blockColor.shadowColors[c + 3 * g] = RunArtwork::ShadowColor(c, g);
        }
    ballColors.resize(kBallSkinCount);
    for (int s = 0; s < kBallSkinCount; ++s) {
        BallColor& bc = ballColors[s];
        for (int c = 0; c < 3; ++c) {
            bc.colorsGroup1[c] = RunArtwork::BallTexture(s, c, 0);
            bc.colorsGroup2[c] = RunArtwork::BallTexture(s, c, 1);
        }
        for (int g = 0; g < 2; ++g)
            for (int c = 0; c < 3; ++c) bc.emissionColor[c + 3 * g] = RunArtwork::BallEmission(s, c, g);
    }
    starMesh = RunArtwork::StarMesh();
    crownMesh = RunArtwork::CrownMesh();
    RunTemplates::Register();
}

const BallColor* GameResources::BallColorOfSkin(int skinId) const {
    int i = skinId % 1000 - 1;
    if (skinId < 0 || i < 0 || i >= static_cast<int>(ballColors.size())) return nullptr;
    return &ballColors[i];
}
