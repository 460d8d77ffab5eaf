/*
 * Puts single tiles through InitBlock, Slide and the frame loop, then reads back their pickup,
 * materials, direction and position. The tests get their tiles from MakeTile and talk to them
 * directly, with no chart behind them. The tiles react to state on the shared gm: the star count
 * has to be set before InitBlock, which picks the pickup's mesh, and IsPlay decides whether
 * stepping frames moves a sliding tile.
 */
#include <gtest/gtest.h>

#include "Engine/Render/Shader.h"
#include "Run/Block.h"
#include "TrackTestSupport.h"

using Engine::Vector3;
using tracktest::TrackTest;

using BlockTest = TrackTest;

TEST_F(BlockTest, StarTileShowsCrownFromTheFifthStarEveryThird) {
    const auto& assets = GameResources::Shared();
    struct Case {
        int stars;
        bool crown;
    };
    // The crown counts 5, 8 and 11 all leave 2 when divided by 3. The case of 2 stars leaves 2 as
    // well and still expects a star, so the lower bound of 5 is a rule of its own.
    for (Case c : {Case{0, false}, Case{2, false}, Case{3, false}, Case{4, false}, Case{5, true},
                   Case{6, false}, Case{7, false}, Case{8, true}, Case{11, true}}) {
        SCOPED_TRACE(c.stars);
        gm->Star = c.stars;
        Block* tile = MakeTile({0, 0, 0});
        tile->InitBlock(NoteType::Star, GameManager::ColorType::Red, 0, 0, false, 0);
        ASSERT_TRUE(tile->star);
        EXPECT_TRUE(tile->star->activeSelf());
        EXPECT_EQ(tile->star->name(), "star");
        EXPECT_EQ(tile->star->transform()->parent(), tile->transform());
        ASSERT_TRUE(tile->meshFilter);
        EXPECT_EQ(tile->meshFilter->mesh, c.crown ? assets->crownMesh : assets->starMesh);
        // The scale has to change along with the mesh: a crown left at the star's 10 would come
        // out 50 times too large.
        EXPECT_FLOAT_EQ(tile->meshFilter->transform()->localScale().x, c.crown ? 0.2f : 10.0f);
    }
}

TEST_F(BlockTest, ReinitialisingHidesOrReusesThePickup) {
    const auto& assets = GameResources::Shared();
    Block* tile = MakeTile({0, 0, 0});
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 0, 0, false, 0);
    EXPECT_FALSE(tile->star) << "a pickup is made only on first need";

    gm->Star = 5;
    tile->InitBlock(NoteType::Star, GameManager::ColorType::Blue, 0, 3, false, 1);
    // Kept as a raw pointer so that the later comparison can prove the pickup was hidden and shown
    // again, not destroyed and rebuilt.
    Engine::SceneObject* pickup = tile->star.get();
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(tile->meshFilter->mesh, assets->crownMesh);

    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Yellow, 0.5f, 9, true, 2);
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_EQ(tile->Type, NoteType::Normal);
    EXPECT_EQ(tile->BallColor, GameManager::ColorType::Yellow);
    EXPECT_FLOAT_EQ(tile->Speed, 0.5f);
    EXPECT_EQ(tile->Key, 9);
    EXPECT_TRUE(tile->IsChangeColorBlock);
    EXPECT_EQ(tile->BrokenIndex, 2);

    // Back to a star: the same pickup, switched back to the star mesh.
    gm->Star = 3;
    tile->InitBlock(NoteType::Star, GameManager::ColorType::Blue, 0, 0, false, 0);
    EXPECT_EQ(tile->star.get(), pickup);
    EXPECT_TRUE(pickup->activeSelf());
    EXPECT_EQ(tile->meshFilter->mesh, assets->starMesh);
    EXPECT_FLOAT_EQ(tile->meshFilter->transform()->localScale().y, 10.0f);

    tile->SetStarActive(false);
    EXPECT_FALSE(pickup->activeSelf());
    tile->SetStarActive(true);
    EXPECT_TRUE(pickup->activeSelf());
}

TEST_F(BlockTest, TexturesAndShadowColoursAreTheTilesOwn) {
    Block* a = MakeTile({0, 0, 0});
    Block* b = MakeTile({0, 0, 1});
    auto tex = GameResources::Shared()->blockColor.colorsGroup2[1];
    const int baseMap = Engine::ShaderProperty::BaseMap(), baseColor = Engine::ShaderProperty::BaseColor();
    a->SetBlockTextures(baseMap, tex);
    // If the two tiles shared one material, this write would show on b as well; the blue value 0.3
    // marks it.
    a->SetBlockShadowColor(baseColor, Engine::Color{0.1f, 0.2f, 0.3f, 0.5f});
    EXPECT_EQ(a->blockRenderer->material()->GetTexture(baseMap), tex);
    EXPECT_FLOAT_EQ(a->shadowRenderer->material()->GetColor(baseColor).b, 0.3f);
    EXPECT_NE(b->blockRenderer->material()->GetTexture(baseMap), tex);
    EXPECT_NE(b->shadowRenderer->material()->GetColor(baseColor).b, 0.3f);
}

TEST_F(BlockTest, SlidingTurnsAtTheOuterColumnsAndFreezesWhilePaused) {
    Block* tile = MakeTile({0, 0, 5});
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 1.0f, 0, false, 0);
    ASSERT_TRUE(tile->moveFlag);

    gm->IsPlay = false;
    Step(30);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().x, 0.0f) << "nothing moves while the run is paused";

    gm->IsPlay = true;
    // At speed 1 the tile reaches the right column, 0.6, after 0.6 s; 0.1 s later it is back at
    // 0.5 with moveFlag false, which means leftwards. The next 1.2 s take it to -0.6 and back to
    // -0.5.
    StepSeconds(0.6);
    EXPECT_NEAR(tile->transform()->localPosition().x, 0.6f, 0.011f);
    StepSeconds(0.1);
    EXPECT_NEAR(tile->transform()->localPosition().x, 0.5f, 0.021f);
    EXPECT_FALSE(tile->moveFlag);
    StepSeconds(1.0);
    EXPECT_NEAR(tile->transform()->localPosition().x, -0.5f, 0.021f);
    StepSeconds(0.2);
    EXPECT_TRUE(tile->moveFlag) << "turned again at the left column";
    EXPECT_NEAR(tile->transform()->localPosition().x, -0.5f, 0.031f);

    gm->IsPlay = false;
    const float x = tile->transform()->localPosition().x;
    Step(20);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().x, x);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().z, 5.0f);
}

TEST_F(BlockTest, StillTileDoesNotSlideAndReusedTileKeepsItsDirection) {
    Block* still = MakeTile({0.3f, 0, 0});
    still->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 0.0f, 0, false, 0);
    still->Slide(1.0f);
    EXPECT_FLOAT_EQ(still->transform()->localPosition().x, 0.3f);

    Block* tile = MakeTile({0.0f, 0, 0});
    // Set before InitBlock, which must leave the direction alone: leftwards at speed 2 for 0.1 s
    // gives -0.2, where a reset direction would give +0.2.
    tile->moveFlag = false;
    tile->InitBlock(NoteType::Normal, GameManager::ColorType::Blue, 2.0f, 0, false, 0);
    tile->Slide(0.1f);
    EXPECT_NEAR(tile->transform()->localPosition().x, -0.2f, 1e-5f);
}
