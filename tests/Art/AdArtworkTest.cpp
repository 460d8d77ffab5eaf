/*
 * Checks the in-house ad's artwork by sampling pixels of the finished textures, and the hue
 * conversion by known colours. The pictures are registered first, then loaded by path through the
 * resource system, so a failure can lie in the registration, the loading or the drawing. The
 * colour check needs none of that and stands alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Art/AdArtwork.h"
#include "Art/GameArt.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"

namespace {

using Engine::Color;

// Share of a sprite's rectangle that is painted.
double Covered(const Engine::Sprite& s) {
    // Counts within the sprite's own rectangle, since a sprite may be only part of its texture. A
    // pixel counts when its alpha is above one half.
    int painted = 0, all = 0;
    for (int y = static_cast<int>(s.y); y < static_cast<int>(s.y + s.height); ++y)
        for (int x = static_cast<int>(s.x); x < static_cast<int>(s.x + s.width); ++x, ++all)
            painted += s.texture->GetPixel(x, y).a > 0.5f;
    // An empty rectangle gives 0 instead of dividing by zero, so it fails the coverage check.
    return all ? static_cast<double>(painted) / all : 0;
}

TEST(AdArtworkTest, TheInHouseAdsPicturesAreRegisteredAndDrawn) {
    GameArt::Register();
    const auto paths = GameArt::SpritePaths();
    for (const char* path : {AdArtwork::kAppIcon, AdArtwork::kEndArt, AdArtwork::kBannerArt}) {
        SCOPED_TRACE(path);
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end());
        auto sprite = Engine::Resources::Load<Engine::Sprite>(path);
        ASSERT_TRUE(sprite && sprite->texture);
        EXPECT_GT(Covered(*sprite), 0.8) << "a full picture, not a glyph";
    }
    // The icon and the end picture are squares with round corners; the banner a strip four times
    // as wide as high, cut from its drawing.
    auto icon = Engine::Resources::Load<Engine::Sprite>(AdArtwork::kAppIcon);
    EXPECT_EQ(icon->width, icon->height);
    EXPECT_LT(icon->texture->GetPixel(0, 0).a, 0.02f);
    auto banner = Engine::Resources::Load<Engine::Sprite>(AdArtwork::kBannerArt);
    EXPECT_FLOAT_EQ(banner->width / banner->height, AdArtwork::kBannerAspect);
    // Rows count upwards, so a strip at the top ends at the texture's full height.
    EXPECT_FLOAT_EQ(banner->y + banner->height, static_cast<float>(banner->texture->height()))
        << "the strip is the top of its drawing";
    // The countdown's badge carries its own dark colour and stretches to any width.
    auto badge = Engine::Resources::Load<Engine::Sprite>(AdArtwork::kCountdownBadge);
    ASSERT_TRUE(badge && badge->texture);
    EXPECT_GT(badge->border.x, 0);
    const Color inside = badge->texture->GetPixel(badge->texture->width() / 2, badge->texture->height() / 2);
    // The three channels together stay below 0.3, an average under 0.1 each.
    EXPECT_LT(inside.r + inside.g + inside.b, 0.3f);
    EXPECT_NEAR(inside.a, 0.55f, 0.01f);
    EXPECT_LT(badge->texture->GetPixel(0, 0).a, 0.02f);
    const Color middle = banner->texture->GetPixel(static_cast<int>(banner->width * 0.2f),
                                                   static_cast<int>(banner->y + banner->height / 2));
    EXPECT_GT(middle.a, 0.98f);
    EXPECT_GT(middle.b, middle.g) << "the app's violet sky";
}

TEST(AdArtworkTest, HsvGivesTheHuesItNames) {
    struct Case {
        float h;
        Color rgb;
    } cases[] = {{0, {1, 0, 0}}, {120, {0, 1, 0}}, {240, {0, 0, 1}}, {-120, {0, 0, 1}}, {420, {1, 1, 0}}};
    for (const auto& c : cases) {
        const Color got = AdArtwork::Hsv(c.h, 1, 1);
        EXPECT_NEAR(got.r, c.rgb.r, 1e-5f) << c.h;
        EXPECT_NEAR(got.g, c.rgb.g, 1e-5f) << c.h;
        EXPECT_NEAR(got.b, c.rgb.b, 1e-5f) << c.h;
    }
    // With no saturation the hue drops out and the value alone gives the grey.
    EXPECT_NEAR(AdArtwork::Hsv(0, 0, 0.5f).g, 0.5f, 1e-5f);
}

}  // namespace
