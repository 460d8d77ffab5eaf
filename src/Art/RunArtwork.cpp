/*
 * Generates the run's textures, colours and meshes from formulas. Textures go through Paint, which
 * asks a function for the colour of each pixel, and most start from TileColor, so tile, ball and
 * shadow of one colour and group agree. Meshes are built from AddVertex, AddTri and AddQuad, which
 * fix the winding from a facing direction, and end with Apply once the geometry is complete.
 * GlowTexture and ShadowTexture each keep one shared texture; the other texture and mesh functions
 * build a new object on every call.
 */
#include "Art/RunArtwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Art/ColorMarks.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Math/Matrix4x4.h"

using Engine::Color;
using Engine::Mesh;
using Engine::Texture;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// The two palettes: vivid, and a shifted shade of each colour for the second texture set.
constexpr Color kPalette[2][3] = {
    {{0.16f, 0.56f, 1.00f}, {1.00f, 0.27f, 0.36f}, {1.00f, 0.80f, 0.16f}},
    {{0.36f, 0.36f, 1.00f}, {1.00f, 0.36f, 0.66f}, {1.00f, 0.58f, 0.10f}},
};

// Brings an index into 0 to n - 1, so with n = 3 a 5 becomes 2 and a negative becomes 0. n must be
// at least 1.
int ClampIndex(int v, int n) {
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

Color Mix(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}

Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Eases from 0 at e0 to 1 at e1 with no slope at either end. The two edges must differ, since
// their difference is the divisor.
float Smooth(float e0, float e1, float x) {
    float t = Engine::Mathf::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Small deterministic hash for speckles, so every build draws the same textures.
float Hash(int x, int y, int seed) {
    // The casts to unsigned come before the multiplications so that overflow wraps in a defined
    // way; signed overflow would not.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 16 bits, giving a value from 0 to 1 with both ends possible.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Calls `f` with u and v at the pixel's centre, so neither reaches 0 or 1: across 128 pixels, u
// runs from 0.0039 to 0.9961. Row y = 0 has the smallest v. The whole-number x and y are passed
// too, for patterns that work per pixel.
template <class F>
std::shared_ptr<Texture> Paint(int w, int h, std::string name, bool repeat, F&& f) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            t->SetPixel(x, y, f(u, v, x, y));
        }
    t->name = std::move(name);
    t->repeat = repeat;
    t->linearFilter = true;
    t->Apply();
    return t;
}

// Distance, in uv units scaled to the texture's aspect, from the nearest edge of a rounded rect.
float EdgeDistance(float u, float v, float aspect) {
    // Scaling u by the aspect makes equal pixel distances equal: on 128 x 64, four pixels from the
    // left are 4 / 128 * 2 = 0.0625 and four from the bottom are 4 / 64 = 0.0625. Rims therefore
    // have the same thickness on all sides.
    float dx = std::min(u, 1.0f - u) * aspect;
    float dy = std::min(v, 1.0f - v);
    return std::min(dx, dy);
}

// Swaps two corners when the triangle's cross product points away from `facing`, so callers can
// list corners in either direction. The vertices must already be in the mesh.
void AddTri(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vector3 facing) {
    Vector3 n = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (Vector3::Dot(n, facing) < 0) std::swap(b, c);
    m.triangles.push_back(a);
    m.triangles.push_back(b);
    m.triangles.push_back(c);
}

// Grows the three arrays together so they stay the same length, and returns the new vertex's index
// for use in triangles.
uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// A flat quad from four corners (in order around it), facing `n`.
void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n, Vector2 ua, Vector2 ub,
             Vector2 uc, Vector2 ud) {
    // Each quad gets its own four vertices, even where it touches a neighbour, so normals are not
    // blended across an edge.
    uint32_t i0 = AddVertex(m, a, n, ua), i1 = AddVertex(m, b, n, ub), i2 = AddVertex(m, c, n, uc),
             i3 = AddVertex(m, d, n, ud);
    // Splits the quad along the diagonal from a to c, which relies on the corners being given in
    // order around it.
    AddTri(m, i0, i1, i2, n);
    AddTri(m, i0, i2, i3, n);
}

}  // namespace

// Out-of-range colours and groups fall to the nearest valid entry instead of reading past the
// table.
Color RunArtwork::TileColor(int color, int group) {
    return kPalette[ClampIndex(group, 2)][ClampIndex(color, 3)];
}

std::shared_ptr<Texture> RunArtwork::TileTexture(int color, int group, bool marked) {
    const Color base = TileColor(color, group);
    const Color light = Mix(base, Color::white(), 0.55f);
    const Color deep = Scale(base, 0.72f);
    const float aspect = 2.0f;  // 128 x 64
    std::string name =
        "tile_" + std::to_string(color) + "_" + std::to_string(group) + (marked ? "_marked" : "");
    // The width of 1.5 pixels expressed in pattern cells, taken on the axis where one pixel spans
    // more of a cell.
    const float soft = 1.5f * std::max(kTileCellsAcross / 128.0f, kTileCellsAlong / 64.0f);
    return Paint(128, 64, name, false, [&](float u, float v, int, int) {
        float e = EdgeDistance(u, v, aspect);
        // Body: brighter towards the middle, a touch darker at the far end.
        float centre = 1.0f - std::fabs(u - 0.5f) * 2.0f;
        // The share of `base` over `deep` goes from 0.55 at the left and right edges to 1 on the
        // centre line.
        Color c = Mix(deep, base, 0.55f + 0.45f * centre);
        c = Mix(c, Scale(base, 0.85f), 0.25f * v);
        if (group == 1) {
            // Second set: diagonal bands.
            float band = std::fmod((u * aspect + v) * 3.0f, 1.0f);
            c = Mix(c, light, 0.35f * Smooth(0.45f, 0.55f, band) * (1.0f - Smooth(0.85f, 0.95f, band)));
        } else {
            // First set: a soft gloss stripe across the near half.
            float gloss = std::exp(-std::pow((v - 0.32f) * 7.0f, 2.0f));
            c = Mix(c, light, 0.35f * gloss);
        }
        // Printed before the rim, so the bright line and dark lip stay on top of the pattern.
        if (marked) c = ColorMarks::Print(c, color, u * kTileCellsAcross, v * kTileCellsAlong, soft);
        // Rim: bright line just inside the edge, then a darker lip.
        float rim = std::exp(-std::pow((e - 0.06f) * 40.0f, 2.0f));
        c = Mix(c, Color::white(), 0.75f * rim);
        // Covers the outer two pixels, whose centres lie at 0.008 and 0.023; the third, at 0.039,
        // is past the limit.
        if (e < 0.03f) c = Mix(c, deep, 0.6f);
        // Set last, so the tile is opaque whatever alpha the mixing steps left.
        c.a = 1.0f;
        return c;
    });
}

std::shared_ptr<Texture> RunArtwork::LongTileTexture(int color, int group, bool marked) {
    const Color base = TileColor(color, group);
    const Color light = Mix(base, Color::white(), 0.7f);
    const Color deep = Scale(base, 0.65f);
    const float aspect = 4.0f;  // 256 x 64
    std::string name =
        "longtile_" + std::to_string(color) + "_" + std::to_string(group) + (marked ? "_marked" : "");
    const float soft = 1.5f * std::max(kLongTileCellsAcross / 256.0f, kLongTileCellsAlong / 64.0f);
    return Paint(256, 64, name, false, [&](float u, float v, int, int) {
        float e = EdgeDistance(u, v, aspect);
        // The sine makes the tile brightest along its middle, v = 0.5, and leaves 0.6 of `base` at
        // the two long edges.
        Color c = Mix(deep, base, 0.6f + 0.4f * std::sin(v * Engine::Mathf::PI));
        // A row of diamonds along the tile: the colour the ball is about to take.
        float cell = u * 9.0f;
        float fx = cell - std::floor(cell) - 0.5f;
        // Adding the two absolute offsets gives a diamond-shaped distance. The edge at about d =
        // 0.6 reaches 0.3 of a cell sideways and 0.6 / 2.6 = 0.23 of the tile's height up and
        // down.
        float d = std::fabs(fx) * 2.0f + std::fabs(v - 0.5f) * 2.6f;
        float diamond = 1.0f - Smooth(0.55f, 0.65f, d);
        float core = 1.0f - Smooth(0.25f, 0.35f, d);
        // With the marks the pattern says which colour comes; the diamonds step back so the
        // pattern reads through them.
        c = Mix(c, light, (marked ? 0.3f : 0.65f) * diamond);
        if (!marked) c = Mix(c, Color::white(), 0.6f * core);
        if (marked) c = ColorMarks::Print(c, color, u * kLongTileCellsAcross, v * kLongTileCellsAlong, soft);
        float rim = std::exp(-std::pow((e - 0.07f) * 35.0f, 2.0f));
        c = Mix(c, Color::white(), 0.8f * rim);
        if (e < 0.03f) c = Mix(c, deep, 0.6f);
        c.a = 1.0f;
        return c;
    });
}

Color RunArtwork::ShadowColor(int color, int group) {
    Color c = Scale(TileColor(color, group), 0.22f);
    // Scale leaves alpha as it was, so the shadow's transparency is set separately.
    c.a = 0.55f;
    return c;
}

std::shared_ptr<Texture> RunArtwork::BallTexture(int skin, int color, int group, bool marked) {
    // Clamped before the name is made, so the name's number, 1001 for skin 0, matches the pattern
    // painted.
    skin = ClampIndex(skin, kBallSkins);
    const Color base = TileColor(color, group);
    const Color light = Mix(base, Color::white(), 0.6f);
    const Color deep = Scale(base, 0.6f);
    std::string name = "ball_" + std::to_string(1001 + skin) + "_" + std::to_string(color) + "_" +
                       std::to_string(group) + (marked ? "_marked" : "");
    const float soft = 1.5f * std::max(kBallCellsAround / 64.0f, kBallCellsPoleToPole / 32.0f);
    // The texture repeats because u closes on itself around the ball. The patterns below fit a
    // whole number of periods into u, so they meet at the seam.
    return Paint(64, 32, name, true, [&](float u, float v, int x, int y) {
        // v runs from the south pole (0) to the north pole (1); u around the equator.
        float lat = (v - 0.5f) * Engine::Mathf::PI;
        // Full brightness at the equator, falling to 0.8 at the poles.
        float shade = 0.8f + 0.2f * std::cos(lat);
        Color c = Scale(base, shade);
        switch (skin) {
            case 1:  // equator band
                if (std::fabs(v - 0.5f) < 0.12f) c = light;
                break;
            case 2: {  // polka dots
                // Splits the map into 8 x 4 square cells of 8 pixels each, with a dot of radius
                // 0.28 of a cell, the root of 0.08, in every one.
                float cu = std::fmod(u * 8.0f, 1.0f) - 0.5f, cv = std::fmod(v * 4.0f, 1.0f) - 0.5f;
                if (cu * cu + cv * cv < 0.08f) c = light;
                break;
            }
            case 3:  // checker
                // The parity of column plus row picks the dark squares. An even count of columns
                // keeps them alternating across the seam.
                if ((static_cast<int>(u * 8.0f) + static_cast<int>(v * 4.0f)) % 2) c = deep;
                break;
            case 4:  // two halves
                if (u > 0.5f) c = light;
                break;
            case 5: {  // swirl
                // Four stripes around the ball. Going from pole to pole adds 2 to the sum, two
                // stripes' worth, so each one winds half a turn.
                float s = std::fmod(u * 4.0f + v * 2.0f, 1.0f);
                if (s < 0.35f) c = light;
                break;
            }
            case 6: {  // zigzag belt
                // A triangle wave between v = 0.44 and 0.56 with six peaks around the ball; the
                // belt reaches 0.06 to each side of it.
                float zig = 0.5f + 0.12f * std::fabs(std::fmod(u * 12.0f, 2.0f) - 1.0f) - 0.06f;
                if (std::fabs(v - zig) < 0.06f) c = Color::white();
                break;
            }
            // These five share one formula, in which the share of the tile colour over white rises
            // from 0.35 at skin 7 to 0.55 at skin 11.
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
                // Character skins: a light tint so the figure keeps its own colours.
                c = Mix(Color::white(), base, 0.35f + 0.05f * static_cast<float>(skin - 7));
                break;
            case 12:  // pole-to-pole gradient
                c = Mix(deep, light, v);
                break;
            case 13:  // sparkles
                // Lights roughly 7 percent of the pixels. The seed differs for each valid colour
                // and group, so each pair has its own scatter.
                if (Hash(x, y, color * 7 + group) > 0.93f) c = Color::white();
                break;
            default:  // plain glossy
                break;
        }
        // Comes after the skin's own pattern, so the mark lies over it, and before the highlight,
        // which then shines on both.
        if (marked) c = ColorMarks::Print(c, color, u * kBallCellsAround, v * kBallCellsPoleToPole, soft);
        // A highlight near the top so the spin reads even on plain skins.
        float hl = std::exp(-std::pow((v - 0.78f) * 9.0f, 2.0f)) *
                   (0.5f + 0.5f * std::cos(u * 2.0f * Engine::Mathf::PI));
        // The highlight is strongest at v = 0.78 and u = 0 and vanishes at u = 0.5. Being on one
        // side only, it travels as the ball turns, and the cosine makes it meet itself at the
        // seam.
        c = Mix(c, Color::white(), 0.3f * hl);
        c.a = 1.0f;
        return c;
    });
}

Color RunArtwork::BallEmission(int skin, int color, int group) {
    // Skins 7 to 11 glow less. The range repeats the character cases in BallTexture, so both have
    // to change together.
    float k = (ClampIndex(skin, kBallSkins) >= 7 && skin <= 11) ? 0.15f : 0.35f;
    Color c = Scale(TileColor(color, group), k);
    c.a = 1.0f;
    return c;
}

// The top lies at y = 0 and the body reaches down to -height, centred on x and z. The height must
// exceed the bevel, because the sides run from -b down to -height.
std::shared_ptr<Mesh> RunArtwork::TileMesh(float width, float height, float depth) {
    auto m = std::make_shared<Mesh>();
    m->name = "Tile";
    const float hx = width * 0.5f, hz = depth * 0.5f;
    // Limited to 30 percent of either half-size so that opposite bevels cannot meet: a tile 0.1
    // wide has hx = 0.05 and a bevel of 0.015.
    const float b = std::min({0.02f, hx * 0.3f, hz * 0.3f});  // bevel
    const Vector3 up{0, 1, 0};
    // Top, inset by the bevel; uv covers the whole texture.
    AddQuad(*m, {-hx + b, 0, -hz + b}, {hx - b, 0, -hz + b}, {hx - b, 0, hz - b}, {-hx + b, 0, hz - b}, up,
            {0.02f, 0.98f}, {0.98f, 0.98f}, {0.98f, 0.02f}, {0.02f, 0.02f});
    // Bevels, slanting down to the outer edge; they take the rim of the texture.
    const Vector3 nNear = Vector3{0, 1, -1}.normalized(), nFar = Vector3{0, 1, 1}.normalized();
    // Slanted normals halfway between up and sideways make the bevel catch light differently from
    // the top and the sides.
    const Vector3 nLeft = Vector3{-1, 1, 0}.normalized(), nRight = Vector3{1, 1, 0}.normalized();
    AddQuad(*m, {-hx, -b, -hz}, {hx, -b, -hz}, {hx - b, 0, -hz + b}, {-hx + b, 0, -hz + b}, nNear, {0, 1},
            {1, 1}, {0.98f, 0.98f}, {0.02f, 0.98f});
    AddQuad(*m, {-hx + b, 0, hz - b}, {hx - b, 0, hz - b}, {hx, -b, hz}, {-hx, -b, hz}, nFar, {0.02f, 0.02f},
            {0.98f, 0.02f}, {1, 0}, {0, 0});
    AddQuad(*m, {-hx, -b, -hz}, {-hx + b, 0, -hz + b}, {-hx + b, 0, hz - b}, {-hx, -b, hz}, nLeft, {0, 1},
            {0.02f, 0.98f}, {0.02f, 0.02f}, {0, 0});
    AddQuad(*m, {hx - b, 0, -hz + b}, {hx, -b, -hz}, {hx, -b, hz}, {hx - b, 0, hz - b}, nRight,
            {0.98f, 0.98f}, {1, 1}, {1, 0}, {0.98f, 0.02f});
    // Sides, down to the bottom; they sample the dark lip.
    const float y0 = -b, y1 = -height;
    AddQuad(*m, {-hx, y1, -hz}, {hx, y1, -hz}, {hx, y0, -hz}, {-hx, y0, -hz}, {0, 0, -1}, {0.01f, 0.99f},
            {0.99f, 0.99f}, {0.99f, 0.99f}, {0.01f, 0.99f});
    AddQuad(*m, {-hx, y1, hz}, {hx, y1, hz}, {hx, y0, hz}, {-hx, y0, hz}, {0, 0, 1}, {0.01f, 0.01f},
            {0.99f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.01f});
    AddQuad(*m, {-hx, y1, -hz}, {-hx, y1, hz}, {-hx, y0, hz}, {-hx, y0, -hz}, {-1, 0, 0}, {0.01f, 0.5f},
            {0.01f, 0.5f}, {0.01f, 0.5f}, {0.01f, 0.5f});
    AddQuad(*m, {hx, y1, -hz}, {hx, y1, hz}, {hx, y0, hz}, {hx, y0, -hz}, {1, 0, 0}, {0.99f, 0.5f},
            {0.99f, 0.5f}, {0.99f, 0.5f}, {0.99f, 0.5f});
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> RunArtwork::ShadowMesh(float width, float depth) {
    auto m = std::make_shared<Mesh>();
    m->name = "TileShadow";
    const float hx = width * 0.5f, hz = depth * 0.5f;
    // One flat quad facing up, with uv from 0 to 1 so the whole texture is stretched over it once.
    AddQuad(*m, {-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, {0, 1, 0}, {0, 0}, {1, 0}, {1, 1},
            {0, 1});
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> RunArtwork::StarMesh() {
    auto m = std::make_shared<Mesh>();
    m->name = "Star";
    const float outer = 0.013f, inner = 0.0054f, half = 0.0022f;
    Vector3 rim[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at 90 degrees, so the first tip points up, then steps by 36 degrees. Even steps
        // use the outer radius and odd ones the inner, giving five tips.
        float a = Engine::Mathf::PI * 0.5f + Engine::Mathf::PI * static_cast<float>(i) / 5.0f;
        float r = (i % 2 == 0) ? outer : inner;
        rim[i] = {std::cos(a) * r, std::sin(a) * r, 0};
    }
    // Each face is a fan around a raised centre, so the star looks faceted under the light.
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;  // -z faces the camera
        // The centre is raised to 2.2 times the rim's half thickness, which makes every facet
        // slope.
        const Vector3 apex{0, 0, s * half * 2.2f};
        for (int i = 0; i < 10; ++i) {
            Vector3 a = rim[i] + Vector3{0, 0, s * half}, b = rim[(i + 1) % 10] + Vector3{0, 0, s * half};
            Vector3 n = Vector3::Cross(a - apex, b - apex).normalized();
            // The cross product's direction depends on the side, so it is flipped until it points
            // away from the star's middle plane. AddTri then orders the corners to match.
            if (n.z * s < 0) n = -n;
            uint32_t i0 = AddVertex(*m, apex, n, {0.5f, 0.5f}), i1 = AddVertex(*m, a, n, {0, 0}),
                     i2 = AddVertex(*m, b, n, {1, 0});
            AddTri(*m, i0, i1, i2, n);
        }
    }
    // Ten walls close the gap between the front and back rims.
    for (int i = 0; i < 10; ++i) {
        Vector3 a = rim[i], b = rim[(i + 1) % 10];
        Vector3 edge = b - a;
        Vector3 n = Vector3::Cross(edge, Vector3{0, 0, 1}).normalized();
        // The star is centred on the origin, so an outward normal has to agree with the direction
        // to the edge's midpoint.
        if (Vector3::Dot(n, (a + b) * 0.5f) < 0) n = -n;
        AddQuad(*m, a + Vector3{0, 0, -half}, b + Vector3{0, 0, -half}, b + Vector3{0, 0, half},
                a + Vector3{0, 0, half}, n, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    }
    m->Apply();
    return m;
}

std::shared_ptr<Mesh> RunArtwork::CrownMesh() {
    auto m = std::make_shared<Mesh>();
    m->name = "Crown";
    // Four segments per spike, 20 in all; topAt and the jewel loop both rely on this 4.
    const int points = 5, seg = points * 4;
    const float radius = 0.62f, band = 0.28f, spike = 0.78f, base = -0.4f;
    // The band's top edge rises into five spikes; outer and inner walls.
    auto topAt = [&](int i) {
        // Heights repeat every four steps: 0.38 at a tip, 0.005 one step away, -0.12 halfway, then
        // 0.005 again. Squaring w makes the spikes curve inward. At i = 20 the remainder is 0
        // again, so the last segment joins the first.
        float t = static_cast<float>(i % 4) / 4.0f;  // 0 at a spike tip
        float w = std::fabs(t - 0.5f) * 2.0f;        // 1 at tips, 0 between
        return base + band + (spike - band) * w * w;
    };
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.0f * Engine::Mathf::PI * static_cast<float>(i) / seg;
        float a1 = 2.0f * Engine::Mathf::PI * static_cast<float>(i + 1) / seg;
        Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        Vector3 n = (d0 + d1).normalized();
        float t0 = topAt(i), t1 = topAt(i + 1);
        for (int wall = 0; wall < 2; ++wall) {
            // The inner wall stands at 90 percent of the radius with its normal reversed, so the
            // crown is lit and visible from inside as well.
            float r = wall == 0 ? radius : radius * 0.9f;
            Vector3 nn = wall == 0 ? n : -n;
            AddQuad(*m, d0 * r + Vector3{0, base, 0}, d1 * r + Vector3{0, base, 0},
                    d1 * r + Vector3{0, t1, 0}, d0 * r + Vector3{0, t0, 0}, nn, {0, 0}, {1, 0}, {1, 1},
                    {0, 1});
        }
        // Rim between the walls at the bottom.
        AddQuad(*m, d0 * radius + Vector3{0, base, 0}, d1 * radius + Vector3{0, base, 0},
                d1 * (radius * 0.9f) + Vector3{0, base, 0}, d0 * (radius * 0.9f) + Vector3{0, base, 0},
                {0, -1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    }
    // A jewel on every spike and a thicker base ring.
    auto jewel = Mesh::CreateSphere(10, 6, 0.5f);
    for (int p = 0; p < points; ++p) {
        // Multiplying by 4 picks the segments where topAt is at a tip, and the jewel's centre sits
        // 0.05 above it.
        float a = 2.0f * Engine::Mathf::PI * static_cast<float>(p * 4) / seg;
        Vector3 at{std::cos(a) * radius, base + spike + 0.05f, std::sin(a) * radius};
        m->Append(*jewel, Engine::Matrix4x4::TRS(at, Engine::Quaternion::identity(), Vector3::one() * 0.16f));
    }
    auto ring = Mesh::CreateCylinder(seg, 0.5f, 2.0f);
    // The factor 2.06 takes a cylinder of radius 0.5 to 1.03 times the wall's radius, so the ring
    // stands slightly proud of the band.
    m->Append(*ring, Engine::Matrix4x4::TRS({0, base + 0.05f, 0}, Engine::Quaternion::identity(),
                                            {radius * 2.06f, 0.05f, radius * 2.06f}));
    m->Apply();
    return m;
}

std::shared_ptr<Texture> RunArtwork::GlowTexture() {
    // Painted on the first call and then shared, so changing the returned texture changes it for
    // every holder.
    static std::shared_ptr<Texture> glow = Paint(32, 32, "glow", false, [](float u, float v, int, int) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
        // The corners lie beyond d = 1, so the clamp is needed before the power: a negative base
        // with a fractional exponent is not a number. Halfway out, alpha is about 0.33.
        float a = std::pow(Engine::Mathf::Clamp01(1.0f - d), 1.6f);
        return Color{1, 1, 1, a};
    });
    return glow;
}

std::shared_ptr<Texture> RunArtwork::ShadowTexture() {
    static std::shared_ptr<Texture> shadow =
        Paint(64, 64, "tile_shadow", false, [](float u, float v, int, int) {
            // The distance to the nearest border in uv. Alpha is 0 at the border, 0.5 at 0.11 and
            // full from 0.22 inward. The colour is plain white, so the tint decides the shade.
            float e = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
            return Color{1, 1, 1, Smooth(0.0f, 0.22f, e)};
        });
    return shadow;
}
