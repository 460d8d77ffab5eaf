#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Art/GameArt.h"
#include "Art/IconPainter.h"
#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"

namespace {

using Engine::Color;
using P = IconPainter;

// Prize icons carry their own colours; the rest are white glyphs an Image tints.
const std::set<std::string> kColoured{UIIcons::kCoin,   UIIcons::kStar,      UIIcons::kStarDark,
                                      UIIcons::kCrown,  UIIcons::kCrownDark, UIIcons::kChest,
                                      UIIcons::kHeart,  UIIcons::kRateStar,  UIIcons::kRateStarEmpty,
                                      UIIcons::kTrophy, UIIcons::kEnergy};

TEST(UIIconsTest, EveryIconIsRegisteredAndDrawsACrispNonEmptyPicture) {
    GameArt::Register();
    // The interface's icons among every sprite GameArt registers.
    std::vector<std::string> paths;
    for (const auto& p : GameArt::SpritePaths())
        if (p.rfind("Pictures/UI/", 0) == 0) paths.push_back(p);
    EXPECT_EQ(paths.size(), UIIcons::All().size());
    std::set<std::string> seen;
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(seen.insert(path).second) << "registered twice";
        EXPECT_EQ(path.rfind("Pictures/UI/icon_", 0), 0u);
        auto sprite = Engine::Resources::Load<Engine::Sprite>(path);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->texture, nullptr);
        const auto& tex = *sprite->texture;
        // 64 canvas units at two pixels per unit or more.
        EXPECT_GE(tex.width(), 128);
        EXPECT_EQ(tex.width(), tex.height());
        EXPECT_NEAR(sprite->width / (sprite->pixelsPerUnit / 100.0f), UIIcons::kGrid, 1e-3f);

        int solid = 0, soft = 0, off = 0;
        double offWhite = 0;
        for (int y = 0; y < tex.height(); ++y)
            for (int x = 0; x < tex.width(); ++x) {
                const Color c = tex.GetPixel(x, y);
                if (c.a > 0.98f)
                    ++solid;
                else if (c.a > 0.02f)
                    ++soft;
                if (c.a > 0.5f) {
                    ++off;
                    offWhite += (1 - c.r) + (1 - c.g) + (1 - c.b);
                }
            }
        EXPECT_GT(solid + soft, tex.width() * tex.height() / 20)
            << "the icon covers a fair part of its square";
        // Anti-aliased: a soft rim, but only a rim (no blur), unless the icon is translucent by design.
        EXPECT_GT(soft, 0);
        if (path != UIIcons::kStarDark && path != UIIcons::kCrownDark && path != UIIcons::kSpinner &&
            path != UIIcons::kNoWifi && path != UIIcons::kRateStarEmpty) {
            EXPECT_LT(soft, solid) << "edges one pixel wide, not blurred";
        }
        // The corners stay clear.
        EXPECT_LT(tex.GetPixel(0, 0).a, 0.02f);
        EXPECT_LT(tex.GetPixel(tex.width() - 1, tex.height() - 1).a, 0.02f);
        if (kColoured.count(path) == 0 && off > 0) {
            EXPECT_LT(offWhite / off, 0.01) << "a glyph is white";
        }
        if (kColoured.count(path) > 0 && path != UIIcons::kStarDark && path != UIIcons::kCrownDark &&
            path != UIIcons::kRateStarEmpty) {
            EXPECT_GT(offWhite / off, 0.3) << "a prize has colours of its own";
        }
    }
    EXPECT_EQ(UIIcons::Draw("Pictures/UI/icon_nothing"), nullptr);
}

TEST(UIIconsTest, ThePainterCoversShapesExactlyWithAOnePixelEdge) {
    IconPainter p(64, 128);  // two pixels per grid unit
    p.Fill(P::Circle({32, 32}, 10), Color::white());
    EXPECT_FLOAT_EQ(p.Pixel(64, 64).a, 1.0f);       // centre
    EXPECT_FLOAT_EQ(p.Pixel(64, 64 - 30).a, 0.0f);  // 15 units up
    // The edge, 10 units right of the centre, is half covered over one pixel.
    EXPECT_NEAR(p.Pixel(83, 64).a, 1.0f, 0.01f);
    EXPECT_NEAR(p.Pixel(84, 64).a, 0.0f, 0.01f);
    float sum = 0;
    for (int x = 80; x < 88; ++x) sum += p.Pixel(x, 64).a;
    EXPECT_NEAR(sum, 4.0f, 0.05f) << "coverage adds up to the shape's area";

    // Design y runs down: a box in the top half lands in the texture's top rows.
    IconPainter q(64, 64);
    q.Fill(P::Box({32, 8}, {20, 4}), Color{1, 0, 0, 1});
    q.Fill(P::Subtract(P::Box({32, 40}, {20, 20}), P::Circle({32, 40}, 8)), Color{0, 0, 1, 1});
    auto sprite = q.ToSprite("test");
    const auto& tex = *sprite->texture;
    EXPECT_GT(tex.GetPixel(32, 63 - 8).a, 0.99f);
    EXPECT_GT(tex.GetPixel(32, 63 - 8).r, 0.99f);
    EXPECT_LT(tex.GetPixel(32, 1).a, 0.01f);
    EXPECT_LT(tex.GetPixel(32, 63 - 40).a, 0.01f) << "the cut-out is clear";
    EXPECT_GT(tex.GetPixel(16, 63 - 40).b, 0.99f);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 100.0f);
    // Just outside the paint, clear pixels carry the paint's colour (no dark fringe when filtered).
    EXPECT_LT(tex.GetPixel(32, 63 - 13).a, 0.01f);
    EXPECT_GT(tex.GetPixel(32, 63 - 13).r, 0.99f);

    // Erase cuts through every layer painted so far.
    q.Erase(P::Box({32, 8}, {4, 4}));
    EXPECT_LT(q.Pixel(32, 8).a, 0.01f);
    EXPECT_GT(q.Pixel(16, 8).a, 0.99f);
}

TEST(UIIconsTest, ShapesCombineAndPolygonsKnowTheirInside) {
    const auto l = P::Polygon({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});  // an L, concave
    EXPECT_LT(l({2, 8}), 0);
    EXPECT_GT(l({8, 8}), 0) << "the notch of the L is outside";
    EXPECT_NEAR(l({8, 8}), 4.0f, 1e-4f);
    EXPECT_NEAR(P::Segment({0, 0}, {10, 0}, 4)({5, 5}), 3.0f, 1e-5f);
    const auto arc = P::Arc({0, 0}, 10, 0, 90, 2);  // right to bottom (y down)
    EXPECT_LT(arc({0, 10}), 0);
    EXPECT_GT(arc({0, -10}), 0);
    const auto ring = P::Outline(P::Circle({0, 0}, 10), 2);
    EXPECT_LT(ring({10, 0}), 0);
    EXPECT_GT(ring({0, 0}), 0);
    const auto u = P::Union(P::Circle({0, 0}, 1), P::Circle({5, 0}, 1));
    EXPECT_LT(u({5, 0}), 0);
    EXPECT_GT(P::Intersect(P::Circle({0, 0}, 3), P::Circle({5, 0}, 3))({0, 0}), 0);
    EXPECT_LT(P::Move(P::Circle({0, 0}, 1), {5, 5})({5, 5}), 0);
    const auto star = P::Star({0, 0}, 10, 4, 5);
    EXPECT_LT(star({0, -8}), 0) << "the first tip points up";
    EXPECT_GT(star({0, 8}), 0) << "between the two lower tips";
}

TEST(UIIconsTest, PanelShapesAreSharedTwoPixelsPerUnitAndNineSliced) {
    auto a = PanelArt::RoundedRect(24);
    EXPECT_EQ(a, PanelArt::RoundedRect(24)) << "made once, shared";
    EXPECT_NE(a, PanelArt::RoundedRect(12));
    EXPECT_FLOAT_EQ(a->pixelsPerUnit, 200.0f);
    EXPECT_FLOAT_EQ(a->border.x / 2, 24.0f) << "corners of 24 canvas units";
    const auto& tex = *a->texture;
    EXPECT_LT(tex.GetPixel(0, 0).a, 0.01f);
    EXPECT_GT(tex.GetPixel(tex.width() / 2, tex.height() / 2).a, 0.99f);
    // The corner mask is the other way round.
    const auto& corners = *PanelArt::RoundedCorners(24)->texture;
    EXPECT_GT(corners.GetPixel(0, 0).a, 0.99f);
    EXPECT_LT(corners.GetPixel(corners.width() / 2, corners.height() / 2).a, 0.01f);
    // An outline is clear inside and outside its band.
    const auto& outline = *PanelArt::RoundedOutline(24, 3)->texture;
    EXPECT_LT(outline.GetPixel(outline.width() / 2, outline.height() / 2).a, 0.01f);
    EXPECT_GT(outline.GetPixel(outline.width() / 2, 2).a, 0.99f);
    // A ring is as wide as its diameter and clear in the middle.
    auto ring = PanelArt::Ring(40, 8);
    EXPECT_FLOAT_EQ(ring->width / 2, 80.0f);
    EXPECT_LT(ring->texture->GetPixel(80, 80).a, 0.01f);
    EXPECT_GT(ring->texture->GetPixel(80, 4).a, 0.99f);
    auto g = PanelArt::VerticalGradient(Color::white(), Color::black());
    EXPECT_EQ(g, PanelArt::VerticalGradient(Color::white(), Color::black()));
    EXPECT_GT(g->texture->GetPixel(0, g->texture->height() - 1).r, 0.99f) << "top row is the top colour";
    EXPECT_LT(g->texture->GetPixel(0, 0).r, 0.01f);
}

}  // namespace
