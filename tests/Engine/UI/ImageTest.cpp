/*
 * Checks the triangle lists that images build, without drawing them: positions in the rectangle's
 * local space, texture coordinates and vertex counts. The fixture's image shows a sprite from the
 * right half of its texture, so coordinates taken from the whole texture would show up as u values
 * under 0.5. Tests change a property, fetch the mesh again and measure it with the helpers for
 * area, bounds and single vertices, which do not depend on the order of the triangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// Signed area of a triangle list, and its bounding box.
float Area(const std::vector<UIVertex>& v) {
    float a = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        Vector2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
        // Takes the absolute value for each triangle, so winding does not matter, but overlapping
        // triangles are counted twice. Corners (0,0), (100,0) and (0,50) add 2500.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}
Rect Bounds(const std::vector<UIVertex>& v) {
    // Starts from reversed extremes that the first vertex replaces. An empty list leaves them in
    // place and gives a negative width and height.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : v) {
        x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y), y1 = std::max(y1, p.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
// Compares within 0.001 units, as positions computed from angles are not exact.
bool HasVertex(const std::vector<UIVertex>& v, Vector2 p) {
    for (auto& q : v)
        if (std::fabs(q.position.x - p.x) < 1e-3f && std::fabs(q.position.y - p.y) < 1e-3f) return true;
    return false;
}

class ImageTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
        // A 200x100 image centred on its pivot: local rect (-100, -50) .. (100, 50).
        img = Make<Image>("img", canvas->transform(), {0, 0}, {200, 100});
        // Sprite: the right half (64x32) of a 128x32 texture, so UVs run 0.5..1 horizontally.
        auto tex = std::make_shared<Texture>(128, 32);
        sprite = Sprite::Create(tex, "half");
        sprite->x = 64;
        sprite->width = 64;
        img->setSprite(sprite);
    }
    // Builds at a scale of one pixel per unit. Call it again after changing a property.
    const std::vector<UIVertex>& Mesh() { return img->GetMesh(1.0f); }
    Canvas* canvas = nullptr;
    Image* img = nullptr;
    std::shared_ptr<Sprite> sprite;
};

TEST_F(ImageTest, SimpleCoversTheRectangleWithTheSpritesUvs) {
    const auto& m = Mesh();
    ASSERT_EQ(m.size(), 6u);
    Rect b = Bounds(m);
    EXPECT_FLOAT_EQ(b.x, -100);
    EXPECT_FLOAT_EQ(b.width, 200);
    float u0 = 1, u1 = 0;
    for (auto& v : m) u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x);
    // The sprite starts at texel 64 of 128, which is u = 0.5, and ends at 128, which is u = 1.
    EXPECT_FLOAT_EQ(u0, 0.5f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
}

// The expected rectangle is in local units. The u range shows whether the texture is cut along
// with the shape or squeezed into it.
struct LinearFillCase {
    const char* name;
    Image::FillMethod method;
    int origin;
    float amount;
    Rect expected;
    float uMin, uMax;
};

TEST_F(ImageTest, LinearFillsCoverTheFilledFraction) {
    using F = Image::FillMethod;
    // A quarter of 200 units is 50, and a quarter of the sprite's u range of 0.5 is 0.125: from
    // the left that gives 0.5 to 0.625, from the right 0.875 to 1. Vertical fills leave u alone;
    // 30% from the top starts at 50 - 30 = 20.
    const LinearFillCase cases[] = {
        {"horizontal from the left, a quarter", F::Horizontal, 0, 0.25f, {-100, -50, 50, 100}, 0.5f, 0.625f},
        {"horizontal from the right, a quarter", F::Horizontal, 1, 0.25f, {50, -50, 50, 100}, 0.875f, 1.0f},
        {"horizontal, full", F::Horizontal, 0, 1.0f, {-100, -50, 200, 100}, 0.5f, 1.0f},
        {"vertical from the bottom, 60%", F::Vertical, 0, 0.6f, {-100, -50, 200, 60}, 0.5f, 1.0f},
        {"vertical from the top, 30%", F::Vertical, 1, 0.3f, {-100, 20, 200, 30}, 0.5f, 1.0f},
    };
    img->setType(Image::Type::Filled);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        img->setFillMethod(c.method);
        img->setFillOrigin(c.origin);
        img->setFillAmount(c.amount);
        const auto& m = Mesh();
        ASSERT_EQ(m.size(), 6u);
        Rect b = Bounds(m);
        EXPECT_NEAR(b.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(b.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(b.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(b.height, c.expected.height, 1e-3f);
        float u0 = 1, u1 = 0;
        for (auto& v : m) u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x);
        EXPECT_NEAR(u0, c.uMin, 1e-5f);
        EXPECT_NEAR(u1, c.uMax, 1e-5f);
    }
    // An empty fill gives no vertices, not a quad of zero width.
    img->setFillAmount(0);
    EXPECT_TRUE(Mesh().empty());
    img->setFillAmount(-3);  // clamped, never negative geometry
    EXPECT_EQ(img->fillAmount(), 0.0f);
    img->setFillAmount(7);
    EXPECT_EQ(img->fillAmount(), 1.0f);
}

// The triangle count is that of a fan around the centre, which needs a new triangle at each corner
// the slice passes.
struct RadialCase {
    const char* name;
    int origin;
    bool clockwise;
    float amount;
    size_t triangles;
    float areaFraction;
    Vector2 mustReach;  // a boundary point the slice ends at (local units)
};

TEST_F(ImageTest, RadialFillIsAPieSliceFromTheCentre) {
    using O = Image::Origin360;
    // Slices start at the middle of a side. A quarter passes one corner and takes two triangles, a
    // half passes two and takes three, and the full turn passes four and takes five. Angles are
    // measured as if the rectangle were square, so an eighth ends exactly in a corner and covers
    // 100 * 50 / 2 = 2500 of 20000 square units, an eighth of the area.
    const RadialCase cases[] = {
        // From the bottom centre, clockwise runs toward the left edge first.
        {"bottom, clockwise, eighth", int(O::Bottom), true, 0.125f, 1, 0.125f, {-100, -50}},
        {"bottom, clockwise, quarter", int(O::Bottom), true, 0.25f, 2, 0.25f, {-100, 0}},
        {"bottom, counter-clockwise, quarter", int(O::Bottom), false, 0.25f, 2, 0.25f, {100, 0}},
        {"top, clockwise, half", int(O::Top), true, 0.5f, 3, 0.5f, {0, -50}},
        {"right, clockwise, three quarters", int(O::Right), true, 0.75f, 4, 0.75f, {0, 50}},
        {"left, clockwise, full", int(O::Left), true, 1.0f, 5, 1.0f, {-100, 0}},
    };
    img->setType(Image::Type::Filled);
    img->setFillMethod(Image::FillMethod::Radial360);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        img->setFillOrigin(c.origin);
        img->setFillClockwise(c.clockwise);
        img->setFillAmount(c.amount);
        const auto& m = Mesh();
        EXPECT_EQ(m.size(), c.triangles * 3);
        EXPECT_NEAR(Area(m), c.areaFraction * 200 * 100, 1e-1f);
        EXPECT_TRUE(HasVertex(m, {0, 0}));
        EXPECT_TRUE(HasVertex(m, c.mustReach));
        // UVs follow positions: the centre samples the sprite's centre.
        for (auto& v : m)
            if (std::fabs(v.position.x) < 1e-3f && std::fabs(v.position.y) < 1e-3f) {
                // Halfway between the sprite's u limits of 0.5 and 1.
                EXPECT_NEAR(v.uv.x, 0.75f, 1e-5f);
                EXPECT_NEAR(v.uv.y, 0.5f, 1e-5f);
            }
    }
    // A fill between the eighths bends the slice's edge along the border.
    img->setFillOrigin(int(O::Bottom));
    img->setFillClockwise(true);
    img->setFillAmount(0.0625f);  // 22.5 degrees from straight down in the square space
    const auto& m = Mesh();
    // tan(22.5 degrees) is about 0.414, which scaled by the half width of 100 puts the end of the
    // slice at x = -41.4 on the lower edge.
    EXPECT_TRUE(HasVertex(m, {-100 * std::tan(22.5f * 3.14159265f / 180), -50}));
}

TEST_F(ImageTest, SlicedKeepsTheBordersAndStretchesTheMiddle) {
    sprite->border = {8, 4, 8, 4};  // l, b, r, t in sprite pixels
    img->setType(Image::Type::Sliced);
    const auto& m = Mesh();
    // The borders cut the image into a grid of 3 by 3 cells with two triangles each. The inner
    // lines lie 8 units in from the sides and 4 from the top and bottom, at x = -92 and y = -46.
    ASSERT_EQ(m.size(), 9u * 6u);
    EXPECT_TRUE(HasVertex(m, {-92, -46}));
    EXPECT_TRUE(HasVertex(m, {92, 46}));
    // The corner cells keep their texel widths: 8 px of a 128 px texture.
    bool found = false;
    for (auto& v : m)
        if (std::fabs(v.position.x + 92) < 1e-3f)
            found = found || std::fabs(v.uv.x - (0.5f + 8.0f / 128)) < 1e-5f;
    EXPECT_TRUE(found);
    // Only the middle cell goes, leaving the eight around it.
    img->setFillCenter(false);
    EXPECT_EQ(Mesh().size(), 8u * 6u);
    // Too small for its borders: they shrink in proportion, nothing turns inside out.
    Rt(img)->setSizeDelta({8, 4});
    for (auto& v : Mesh()) {
        EXPECT_GE(v.position.x, -4.001f);
        EXPECT_LE(v.position.x, 4.001f);
    }
}

TEST_F(ImageTest, NativeSizeAndPreservedAspect) {
    img->SetNativeSize();
    EXPECT_EQ(Rt(img)->sizeDelta(), Vector2(64, 32));
    // Equal anchors make the size delta the actual size, whatever the size of the parent.
    EXPECT_EQ(Rt(img)->anchorMax(), Rt(img)->anchorMin());
    sprite->pixelsPerUnit = 200;  // twice the canvas's reference: half the size
    img->SetNativeSize();
    EXPECT_EQ(Rt(img)->sizeDelta(), Vector2(32, 16));

    Rt(img)->setSizeDelta({100, 100});
    img->setPreserveAspect(true);
    // The sprite is twice as wide as high, so in a 100x100 rectangle it fills the width, takes 50
    // of the height and is centred, from -25 to 25.
    Rect b = Bounds(Mesh());
    EXPECT_NEAR(b.width, 100, 1e-3f);
    EXPECT_NEAR(b.height, 50, 1e-3f);
    EXPECT_NEAR(b.y, -25, 1e-3f);
}

TEST_F(ImageTest, RawImageDrawsItsUvRect) {
    auto* raw = Make<RawImage>("raw", canvas->transform(), {0, 0}, {10, 10});
    raw->setTexture(std::make_shared<Texture>(40, 20));
    // The rectangle is x, y, width, height in texture coordinates, so u runs from 0.25 to 0.25 +
    // 0.5 = 0.75.
    raw->setUvRect({0.25f, 0, 0.5f, 1});
    const auto& m = raw->GetMesh(1.0f);
    ASSERT_EQ(m.size(), 6u);
    float u0 = 1, u1 = 0;
    for (auto& v : m) u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x);
    EXPECT_FLOAT_EQ(u0, 0.25f);
    EXPECT_FLOAT_EQ(u1, 0.75f);
    raw->SetNativeSize();
    // The native size counts only the part shown: half of 40 texels across and the full 20 down.
    EXPECT_EQ(Rt(raw)->sizeDelta(), Vector2(20, 20));
}

}  // namespace
