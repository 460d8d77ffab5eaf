/*
 * Checks the shared textures, meshes and skin colours for gaps, duplicates and colours too alike
 * to tell apart. Both tests read the one object that GameResources::Shared() returns and change
 * nothing in it, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Run/GameResources.h"
#include "TrackTestSupport.h"

namespace {

// Adds up the differences in red, green and blue and leaves alpha out: pure red against pure green
// gives 2.
float Distance(Engine::Color a, Engine::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

Engine::Color Middle(const Engine::Texture& t) {
    return t.GetPixel(t.width() / 2, t.height() / 2);
}

}  // namespace

TEST(GameResourcesTest, SkinLookupCoversTheFourteenSkins) {
    const auto& assets = GameResources::Shared();
    ASSERT_EQ(assets->ballColors.size(), 14u);
    EXPECT_EQ(assets->BallColorOfSkin(1001), &assets->ballColors[0]);
    EXPECT_EQ(assets->BallColorOfSkin(1009), &assets->ballColors[8]);
    EXPECT_EQ(assets->BallColorOfSkin(1014), &assets->ballColors[13]);
    // An id maps to index id - 1001, so 1000 and 1015 fall just outside the 14 entries and must
    // give null.
    for (int id : {0, 1000, 1015, -1001, 2000}) EXPECT_EQ(assets->BallColorOfSkin(id), nullptr) << id;
}

TEST(GameResourcesTest, EveryColourOfEverySetIsDrawnAndTellsApart) {
    const auto& assets = GameResources::Shared();
    const BlockColor& block = assets->blockColor;
    std::set<const Engine::Texture*> seen;
    for (const TextureGroup* group : {&block.colorsGroup1, &block.colorsGroup2}) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE((*group)[c]);
            // The set holds raw addresses, so insert fails when one texture fills two slots; the
            // long-tile textures below go through the same set.
            EXPECT_TRUE(seen.insert((*group)[c].get()).second);
            // A decoy must never be mistaken for a real tile: the colours stand well apart.
            for (int o = 0; o < c; ++o) EXPECT_GT(Distance(Middle(*(*group)[c]), Middle(*(*group)[o])), 0.4f);
        }
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(block.longBlockTexts[i]);
        EXPECT_TRUE(seen.insert(block.longBlockTexts[i].get()).second);
        EXPECT_LT(block.shadowColors[i].a, 1.0f);
    }
    for (const BallColor& skin : assets->ballColors) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(skin.colorsGroup1[c] && skin.colorsGroup2[c]);
            EXPECT_NE(skin.colorsGroup1[c], skin.colorsGroup2[c]);
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_GT(skin.emissionColor[i].r + skin.emissionColor[i].g + skin.emissionColor[i].b, 0.0f);
    }
    ASSERT_TRUE(assets->starMesh && assets->crownMesh);
    // Shown at their scales (star 10, crown 0.2) the two pickups come out about the same size.
    const float star = assets->starMesh->bounds().size().x * 10.0f;
    // A star mesh 0.05 wide and a crown mesh 2.5 wide would both show at 0.5, a ratio of 1;
    // anything from 0.75 to 1.25 is accepted.
    const float crown = assets->crownMesh->bounds().size().x * 0.2f;
    EXPECT_NEAR(star / crown, 1.0f, 0.25f);
}
