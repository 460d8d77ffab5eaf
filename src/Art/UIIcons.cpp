/*
 * Draws the interface icons from geometric shapes and hands them out by resource path. Glyphs are
 * a single white shape filled through one helper, while prizes and a few special icons layer
 * several fills, later ones covering earlier ones, so the order of the fills matters. All pairs
 * the paths with their drawing functions, and Draw looks a path up there and runs just that
 * function. Coordinates centre on about 32, y runs down, and angles therefore grow clockwise from
 * the right: 90 points down and 270 up.
 */
#include "Art/UIIcons.h"

#include <cmath>

#include "Art/IconPainter.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Sprite.h"

using Engine::Color;
using Engine::Vector2;
using P = IconPainter;
using Shape = IconPainter::Shape;

namespace {

constexpr float G = UIIcons::kGrid;
constexpr float W = UIIcons::kStroke;
// Glyphs are shown at up to twice their size on a 2x screen; prizes are shown large (the chest of
// the results screen, the rating stars), so they get twice the pixels again.
constexpr int kGlyphPixels = 128;
constexpr int kPrizePixels = 256;

constexpr Color kWhite = Color::white();
constexpr Color kHighlight = Color{1, 1, 1, 0.55f};

Vector2 Polar(Vector2 c, float r, float degrees) {
    const float a = degrees * Engine::Mathf::PI / 180.0f;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// There is only one fill, so holes have to be cut out of the shape with Subtract before it gets
// here.
std::shared_ptr<Engine::Sprite> Glyph(const char* name, const Shape& s) {
    IconPainter p(G, kGlyphPixels);
    p.Fill(s, kWhite);
    return p.ToSprite(name);
}

// ---- Shared outlines ----

Shape StarShape(float outer = 28.0f) {
    // The centre sits at 34, below the middle, because a five-pointed star reaches its full 28
    // upwards but only about 22.7 downwards. It then spans roughly 6 to 57.
    return P::Star({32, 34}, outer, outer * 0.47f, 5, 3.0f);
}

// The heart's outline as one polygon: two lower edges meeting at the point, and a half circle
// over each upper edge. One polygon gives an exact distance everywhere, so its outline form has
// no seams where the parts would meet.
std::vector<Vector2> HeartPoints() {
    const Vector2 centre{32, 33};
    // About 18.4: the diamond has sides of 26, so a half circle of radius 13 fits exactly over
    // each upper side.
    const float half = 13.0f * std::sqrt(2.0f);  // the diamond's centre-to-corner distance
    const Vector2 bottom{centre.x, centre.y + half}, left{centre.x - half, centre.y},
        right{centre.x + half, centre.y};
    // The midpoints of the two upper sides, which are the centres of the half circles.
    const Vector2 c1{centre.x - half / 2, centre.y - half / 2}, c2{centre.x + half / 2, centre.y - half / 2};
    const float r = 13.0f;
    std::vector<Vector2> pts{bottom, left};
    constexpr int kSteps = 36;
    // The arc starts at 135 degrees, which is the left corner, and ends at 315, which is the
    // notch. Both ends are skipped because those corners are added by themselves; doubled points
    // would give edges of no length.
    for (int i = 1; i < kSteps; ++i) pts.push_back(Polar(c1, r, 135.0f + 180.0f * i / kSteps));
    pts.push_back({centre.x, centre.y - half});
    // The same from the notch at 225 degrees round to the right corner at 405, that is 45.
    for (int i = 1; i < kSteps; ++i) pts.push_back(Polar(c2, r, 225.0f + 180.0f * i / kSteps));
    pts.push_back(right);
    return pts;
}

Shape HeartShape() {
    // The slight growth rounds the point at the bottom.
    return P::Offset(P::Polygon(HeartPoints()), 0.6f);
}

Shape CrownShape() {
    // Sharp corners with the three tips at the top; Crown grows it to round them, or shrinks it
    // for the highlight.
    return P::Polygon({{10, 22}, {22, 34}, {32, 14}, {42, 34}, {54, 22}, {50, 48}, {14, 48}});
}

// A gold prize: a deep rim, a gradient face and a soft highlight on the upper left.
void GoldBody(IconPainter& p, const Shape& s, float y0, float y1) {
    // The grown shape goes down first, so 2.5 units of it stay visible around the face. The
    // highlight is left to the caller, as its place depends on the shape.
    p.Fill(P::Offset(s, 2.5f), UIIcons::kGoldDeep);
    p.FillGradient(s, UIIcons::kGoldLight, UIIcons::kGold, y0, y1);
}

// ---- Prize icons ----

std::shared_ptr<Engine::Sprite> Coin() {
    IconPainter p(G, kPrizePixels);
    const Vector2 c{32, 32};
    // The gradient rows are the disc's own top and bottom, 32 minus and plus 28; the inner disc
    // does the same with 22.
    p.FillGradient(P::Circle(c, 28), UIIcons::kGold, UIIcons::kGoldDeep, 4, 60);
    p.FillGradient(P::Circle(c, 22), UIIcons::kGoldLight, UIIcons::kGold, 10, 54);
    p.Fill(P::Outline(P::Circle(c, 22), 2.0f), UIIcons::kGoldDeep.WithAlpha(0.6f));
    p.Fill(P::Star({32, 33}, 11, 5.2f, 5, 1.2f), UIIcons::kGoldDeep);
    // Radius 25 is the middle of the raised ring between 22 and 28, and 200 to 250 degrees is its
    // upper left.
    p.Fill(P::Arc(c, 25, 200, 250, 3.0f), kHighlight);
    return p.ToSprite("icon_coin");
}

std::shared_ptr<Engine::Sprite> Star(bool bright) {
    IconPainter p(G, kPrizePixels);
    const Shape s = StarShape();
    if (bright) {
        GoldBody(p, s, 6, 58);
        // A smaller star keeps the shine off the edge, and the box, x 10 to 34 and y 14 to 34,
        // limits it to the upper left.
        p.Fill(P::Intersect(P::Star({32, 34}, 20, 9.4f, 5, 2.0f), P::Box({22, 24}, {12, 10})), kHighlight);
    } else {
        // The dark form uses the same outline and growth as the bright one, so swapping the two
        // does not shift or resize the icon.
        p.Fill(P::Offset(s, 2.5f), Color{0.05f, 0.03f, 0.14f, 0.45f});
        p.Fill(s, Color{0.62f, 0.58f, 0.82f, 0.32f});
    }
    return p.ToSprite(bright ? "icon_star" : "icon_star_dark");
}

std::shared_ptr<Engine::Sprite> Crown(bool bright) {
    IconPainter p(G, kPrizePixels);
    const Shape body = P::Offset(CrownShape(), 2.0f);
    // Balls set 2 units above the crown's points.
    const Shape tips =
        P::Union({P::Circle({10, 20}, 4.5f), P::Circle({32, 12}, 4.5f), P::Circle({54, 20}, 4.5f)});
    const Shape band = P::Box({32, 47}, {20, 4.5f}, 2.0f);
    if (bright) {
        GoldBody(p, P::Union(body, tips), 8, 52);
        p.Fill(band, UIIcons::kGoldDeep);
        p.Fill(P::Circle({32, 47}, 3.2f), UIIcons::kHeartPink);
        p.Fill(P::Circle({21, 47}, 2.4f), Color::FromBytes(80, 220, 255));
        p.Fill(P::Circle({43, 47}, 2.4f), Color::FromBytes(80, 220, 255));
        p.Fill(P::Intersect(P::Offset(CrownShape(), -3.0f), P::Box({22, 30}, {10, 6})), kHighlight);
    } else {
        // The parts are joined before filling: these colours are see-through, and separate fills
        // would show darker patches where the balls overlap the crown.
        const Shape all = P::Union(body, tips);
        p.Fill(P::Offset(all, 2.5f), Color{0.05f, 0.03f, 0.14f, 0.45f});
        p.Fill(all, Color{0.62f, 0.58f, 0.82f, 0.32f});
        p.Fill(band, Color{0.05f, 0.03f, 0.14f, 0.25f});
    }
    return p.ToSprite(bright ? "icon_crown" : "icon_crown_dark");
}

std::shared_ptr<Engine::Sprite> Chest() {
    IconPainter p(G, kPrizePixels);
    const Color wood = Color::FromBytes(170, 70, 220), woodDeep = Color::FromBytes(104, 36, 156);
    const Shape lid = P::Box({32, 24}, {24, 11}, 8.0f);
    const Shape body = P::Box({32, 42}, {24, 13}, 4.0f);
    // Lid and body overlap between y 29 and 35, so the outline is taken from their union and runs
    // round the chest without a line across it.
    p.Fill(P::Offset(P::Union(lid, body), 2.5f), Color::FromBytes(60, 20, 96));
    p.FillGradient(lid, Color::FromBytes(206, 110, 255), wood, 13, 35);
    p.FillGradient(body, wood, woodDeep, 30, 55);
    // Gold straps and the seam between lid and body.
    const Shape straps = P::Union(P::Box({19, 38}, {3.2f, 24}), P::Box({45, 38}, {3.2f, 24}));
    // The straps reach down to y 62, past the chest's bottom at 55; the intersection trims them to
    // the chest and its rounded corners.
    p.Fill(P::Intersect(straps, P::Union(lid, body)), UIIcons::kGold);
    p.Fill(P::Box({32, 32}, {24, 2.2f}), UIIcons::kGoldDeep);
    // The lock plate with its keyhole.
    const Shape plate = P::Box({32, 35}, {6, 7}, 2.5f);
    p.Fill(P::Offset(plate, 1.5f), UIIcons::kGoldDeep);
    p.FillGradient(plate, UIIcons::kGoldLight, UIIcons::kGold, 28, 42);
    p.Fill(P::Union(P::Circle({32, 34}, 2.0f), P::Box({32, 37.5f}, {1.0f, 2.5f})), woodDeep);
    // Shrinking the lid by 3 holds the shine away from the rim. It is painted last, so it also
    // lies over the left strap.
    p.Fill(P::Intersect(P::Offset(lid, -3.0f), P::Box({24, 17}, {14, 3})), Color{1, 1, 1, 0.35f});
    return p.ToSprite("icon_chest");
}

std::shared_ptr<Engine::Sprite> Heart() {
    IconPainter p(G, kPrizePixels);
    p.Fill(P::Offset(HeartShape(), 2.0f), Color::FromBytes(170, 20, 70));
    p.FillGradient(HeartShape(), Color::FromBytes(255, 120, 160), Color::FromBytes(235, 40, 96), 10, 54);
    p.Fill(P::Arc({24, 24}, 8, 190, 260, 4.0f), kHighlight);
    return p.ToSprite("icon_heart");
}

std::shared_ptr<Engine::Sprite> RateStar(bool filled) {
    IconPainter p(G, kPrizePixels);
    const Shape s = P::Star({32, 33.5f}, 29, 14, 5, 4.0f);
    if (filled) {
        GoldBody(p, s, 4, 60);
        p.Fill(P::Intersect(P::Star({32, 33.5f}, 21, 10, 5, 3.0f), P::Box({22, 24}, {12, 10})), kHighlight);
    } else {
        p.Fill(s, Color{0.55f, 0.5f, 0.78f, 0.35f});
        // The stroke straddles the edge it follows, so the star is first shrunk by half a stroke.
        // The line's outer side then falls on the star's own edge.
        p.Fill(P::Outline(P::Offset(s, -W * 0.5f), W), Color::FromBytes(196, 188, 236));
    }
    return p.ToSprite(filled ? "icon_rate_star" : "icon_rate_star_empty");
}

std::shared_ptr<Engine::Sprite> Trophy() {
    IconPainter p(G, kPrizePixels);
    const Shape cup =
        P::Offset(P::Polygon({{19, 11}, {45, 11}, {44, 26}, {37, 35}, {27, 35}, {20, 26}}), 2.0f);
    // Mirrored arcs, each open toward the cup: the left one runs 95 to 265 degrees, the right one
    // -85 to 85.
    const Shape handles = P::Union(P::Arc({18, 20}, 7, 95, 265, 4.5f), P::Arc({46, 20}, 7, -85, 85, 4.5f));
    const Shape stem = P::Box({32, 41}, {3.5f, 5});
    const Shape base = P::Box({32, 51}, {13, 5}, 2.5f);
    // As one shape the parts share a single rim and a single gradient from top to base, with no
    // seams at the joints.
    const Shape all = P::Union({cup, handles, stem, base});
    p.Fill(P::Offset(all, 2.5f), UIIcons::kGoldDeep);
    p.FillGradient(all, UIIcons::kGoldLight, UIIcons::kGold, 8, 56);
    p.Fill(P::Box({32, 51}, {8, 1.6f}, 0.8f), UIIcons::kGoldDeep);
    p.Fill(P::Star({32, 22}, 7, 3.3f, 5, 0.8f), UIIcons::kGoldDeep);
    p.Fill(P::Intersect(P::Offset(cup, -3.0f), P::Box({23, 16}, {5, 8})), kHighlight);
    return p.ToSprite("icon_trophy");
}

std::shared_ptr<Engine::Sprite> Energy() {
    // The growth of 1.5 rounds the bolt's corners; with the rim's 2.5 on top, the icon reaches 4
    // units beyond these points, about y 2 to 62.
    const Shape bolt =
        P::Offset(P::Polygon({{38, 6}, {15, 36}, {29, 36}, {24, 58}, {49, 26}, {35, 26}, {42, 6}}), 1.5f);
    IconPainter p(G, kPrizePixels);
    p.Fill(P::Offset(bolt, 2.5f), UIIcons::kGoldDeep);
    p.FillGradient(bolt, UIIcons::kGoldLight, UIIcons::kGold, 6, 58);
    p.Fill(P::Intersect(P::Offset(bolt, -2.5f), P::Box({30, 22}, {7, 10})), kHighlight);
    return p.ToSprite("icon_energy");
}

// ---- Glyph icons ----

std::shared_ptr<Engine::Sprite> Play() {
    // Nudged right: a triangle's weight sits left of its box's centre.
    return Glyph("icon_play", P::Offset(P::Polygon({{22, 15}, {22, 49}, {50, 32}}), 3.0f));
}

std::shared_ptr<Engine::Sprite> Pause() {
    // The bars cover x 17 to 29 and 35 to 47, even about 32.
    return Glyph("icon_pause", P::Union(P::Box({23, 32}, {6, 17}, 3), P::Box({41, 32}, {6, 17}, 3)));
}

std::shared_ptr<Engine::Sprite> Restart() {
    const Vector2 c{32, 33};
    // The arc runs clockwise from -30 to 235 degrees, leaving a gap of 95 degrees at the top for
    // the arrow head.
    const float r = 17, end = -30;
    const Vector2 tip = Polar(c, r, end);
    // Along the way the arc would go on: into its gap.
    const float a = end * Engine::Mathf::PI / 180.0f;
    // The direction of falling angle on the circle: at -30 degrees it is (-0.5, -0.87), up and to
    // the left. The side vector is square to it and spreads the head's base.
    const Vector2 dir{std::sin(a), -std::cos(a)}, side{-dir.y, dir.x};
    // The point lies 9 units ahead of the arc's end and the base 2 behind it, so head and arc
    // overlap and no slit shows between them.
    const Shape head =
        P::Offset(P::Polygon({{tip.x + dir.x * 9, tip.y + dir.y * 9},
                              {tip.x - dir.x * 2 + side.x * 9, tip.y - dir.y * 2 + side.y * 9},
                              {tip.x - dir.x * 2 - side.x * 9, tip.y - dir.y * 2 - side.y * 9}}),
                  1.0f);
    return Glyph("icon_restart", P::Union(P::Arc(c, r, end, 235, W), head));
}

std::shared_ptr<Engine::Sprite> Home() {
    const Shape house =
        P::Offset(P::Polygon({{32, 11}, {54, 30}, {48, 30}, {48, 52}, {16, 52}, {16, 30}, {10, 30}}), 2.0f);
    // The door spans y 36 to 54, down to the floor line, which is 52 plus the 2 of the offset.
    return Glyph("icon_home", P::Subtract(house, P::Box({32, 45}, {5.5f, 9}, 2.5f)));
}

std::shared_ptr<Engine::Sprite> Settings() {
    std::vector<Shape> parts{P::Circle({32, 32}, 17)};
    for (int i = 0; i < 8; ++i) {
        const float deg = i * 45.0f;
        // A tooth is centred at radius 20 and reaches from 14.5 to 25.5, so its root is sunk in
        // the disc of radius 17. Adding 90 degrees turns its height along the spoke.
        parts.push_back(P::Box(Polar({32, 32}, 20, deg), {5, 5.5f}, 1.8f, deg + 90.0f));
    }
    return Glyph("icon_settings", P::Subtract(P::Union(parts), P::Circle({32, 32}, 7.5f)));
}

std::shared_ptr<Engine::Sprite> Close() {
    return Glyph("icon_close",
                 P::Union(P::Segment({19, 19}, {45, 45}, W + 1), P::Segment({45, 19}, {19, 45}, W + 1)));
}

std::shared_ptr<Engine::Sprite> Back() {
    // The shaft starts at x 19, a little inside the head's point at 17, so its end does not poke
    // out past the tip.
    return Glyph("icon_back", P::Union(P::Polyline({{34, 15}, {17, 32}, {34, 49}}, W + 1),
                                       P::Segment({19, 32}, {48, 32}, W + 1)));
}

std::shared_ptr<Engine::Sprite> Video() {
    const Shape body = P::Box({26, 32}, {17, 14}, 5);
    // Grown by 2, the lens begins at x 42 and overlaps the body, which ends at 43.
    const Shape lens = P::Offset(P::Polygon({{44, 30}, {56, 21}, {56, 43}, {44, 34}}), 2.0f);
    const Shape play = P::Offset(P::Polygon({{21, 24}, {21, 40}, {33, 32}}), 1.5f);
    return Glyph("icon_video", P::Union(P::Subtract(body, play), lens));
}

std::shared_ptr<Engine::Sprite> Lock() {
    // With y down, 180 to 360 degrees is the upper half circle. The legs run on to y 32, 3 units
    // into the body, whose top is at 29.
    const Shape shackle = P::Union({P::Arc({32, 24}, 10, 180, 360, W), P::Segment({22, 24}, {22, 32}, W),
                                    P::Segment({42, 24}, {42, 32}, W)});
    const Shape body = P::Box({32, 42}, {16, 13}, 4);
    const Shape hole = P::Union(P::Circle({32, 40}, 3.8f), P::Box({32, 45}, {1.8f, 4.5f}, 1.0f));
    // The keyhole is cut from the body alone, before the shackle is joined on.
    return Glyph("icon_lock", P::Union(shackle, P::Subtract(body, hole)));
}

std::shared_ptr<Engine::Sprite> Check() {
    return Glyph("icon_check", P::Polyline({{14, 33}, {26, 45}, {50, 20}}, W + 1.5f));
}

std::shared_ptr<Engine::Sprite> HeartOff() {
    // Pulled in by half a stroke, as in the empty rating star, so the line's outer side matches
    // the plain heart's edge.
    return Glyph("icon_heart_off", P::Outline(P::Offset(HeartShape(), -W * 0.5f), W));
}

std::shared_ptr<Engine::Sprite> Music() {
    const Shape heads = P::Union(P::Box({20, 46}, {8, 6}, 6, -20), P::Box({44, 40}, {8, 6}, 6, -20));
    const Shape stems = P::Union(P::Box({26, 30}, {2.6f, 16}), P::Box({50, 24}, {2.6f, 16}));
    // The beam runs from the left stem's outer side at 23.4 to the right stem's at 52.6, and
    // covers both stem tops, which sit at y 14 and 8.
    const Shape beam = P::Polygon({{23.4f, 12}, {52.6f, 5}, {52.6f, 14}, {23.4f, 21}});
    return Glyph("icon_music", P::Union({heads, stems, beam}));
}

std::shared_ptr<Engine::Sprite> Tasks() {
    std::vector<Shape> parts;
    for (int i = 0; i < 3; ++i) {
        // Three rows at y 18, 32 and 46, even about the middle.
        const float y = 18.0f + i * 14.0f;
        parts.push_back(P::Circle({15, y}, 4.5f));
        parts.push_back(P::Segment({26, y}, {50, y}, W));
    }
    return Glyph("icon_tasks", P::Union(parts));
}

std::shared_ptr<Engine::Sprite> Shop() {
    const Shape bag = P::Offset(P::Polygon({{16, 24}, {48, 24}, {51, 53}, {13, 53}}), 2.5f);
    const Shape handle =
        P::Union({P::Arc({32, 22}, 9, 180, 360, W - 1), P::Segment({23, 22}, {23, 27}, W - 1),
                  P::Segment({41, 22}, {41, 27}, W - 1)});
    const Shape holes = P::Union(P::Circle({24, 31}, 2.2f), P::Circle({40, 31}, 2.2f));
    // The bag is cut by a handle grown by 1, which leaves a thin clear gap around the handle.
    // Without it, white handle and white bag would run together.
    return Glyph("icon_shop",
                 P::Union(P::Subtract(bag, P::Offset(handle, 1.0f)), P::Subtract(handle, holes)));
}

std::shared_ptr<Engine::Sprite> Skin() {
    const Shape shirt = P::Offset(P::Polygon({{23, 12},
                                              {9, 22},
                                              {14, 33},
                                              {20, 30},
                                              {20, 53},
                                              {44, 53},
                                              {44, 30},
                                              {50, 33},
                                              {55, 22},
                                              {41, 12}}),
                                  2.0f);
    // The circle's centre lies above the shirt's top edge, so only its lower part bites in, making
    // a neckline down to y 16.5.
    return Glyph("icon_skin", P::Subtract(shirt, P::Circle({32, 9}, 7.5f)));
}

std::shared_ptr<Engine::Sprite> MoreGames() {
    return Glyph("icon_more_games", P::Union({P::Box({21, 21}, {9, 9}, 3.5f), P::Box({43, 21}, {9, 9}, 3.5f),
                                              P::Box({21, 43}, {9, 9}, 3.5f), P::Circle({43, 43}, 9.5f)}));
}

std::shared_ptr<Engine::Sprite> History() {
    // A clock face: the runs played before.
    const Vector2 c{32, 32};
    const Shape hands = P::Union(P::Segment(c, {32, 19}, W - 1), P::Segment(c, {42, 38}, W - 1));
    return Glyph("icon_history", P::Union({P::Outline(P::Circle(c, 21), W), hands, P::Circle(c, 4)}));
}

std::shared_ptr<Engine::Sprite> Spinner() {
    // A tail that fades out behind its round head; a spinning Image turns it. The tail's pieces
    // meet edge to edge, so no piece shows through the next.
    IconPainter p(G, kGlyphPixels);
    const Vector2 c{32, 32};
    const float r = 21;
    const Shape band = P::Outline(P::Circle(c, r), W);
    constexpr int kPieces = 24;
    constexpr float kSweep = 280.0f;
    for (int i = 0; i < kPieces; ++i) {
        // A piece ends on the very expression the next one starts with, so the edges coincide.
        // Overlapping pieces would show as brighter stripes, since they are see-through.
        const float from = -90.0f + kSweep * i / kPieces, to = -90.0f + kSweep * (i + 1) / kPieces;
        // Dividing by the piece count less one makes the last piece fully opaque: 0.06 for piece 0
        // up to 1 for piece 23.
        const float alpha = 0.06f + 0.94f * static_cast<float>(i) / (kPieces - 1);
        // The sector's radius goes past the band's outer side, so it cuts the band only at its two
        // ends.
        p.Fill(P::Intersect(band, P::Sector(c, r + W, from, to)), Color{1, 1, 1, alpha});
    }
    // The head sits at 190 degrees, where the sweep ends, and is as wide as the band, so it rounds
    // off the opaque end.
    p.Fill(P::Circle(Polar(c, r, -90.0f + kSweep), W * 0.5f), kWhite);
    return p.ToSprite("icon_spinner");
}

Shape WifiShape() {
    const Vector2 c{32, 50};
    // Arcs around the dot, 11 units apart and centred on 270 degrees, straight up. The outermost
    // is 10 degrees shorter and reaches about 22.5 units to either side instead of 24.7.
    return P::Union({P::Circle(c, 4.5f), P::Arc(c, 13, 225, 315, W), P::Arc(c, 24, 225, 315, W),
                     P::Arc(c, 35, 230, 310, W)});
}

std::shared_ptr<Engine::Sprite> Wifi() {
    return Glyph("icon_wifi", WifiShape());
}

std::shared_ptr<Engine::Sprite> NoWifi() {
    IconPainter p(G, kGlyphPixels);
    p.Fill(WifiShape(), Color{1, 1, 1, 0.45f});
    // Erasing has to come between the two fills: it clears a lane 2.4 strokes wide through the
    // faint symbol, and the line of one stroke then leaves 0.7 of a stroke clear on either side.
    p.Erase(P::Segment({12, 12}, {52, 52}, W * 2.4f));
    p.Fill(P::Segment({13, 13}, {51, 51}, W), kWhite);
    return p.ToSprite("icon_no_wifi");
}

std::shared_ptr<Engine::Sprite> Volume() {
    const Shape speaker =
        P::Offset(P::Polygon({{11, 25}, {19, 25}, {31, 14}, {31, 50}, {19, 39}, {11, 39}}), 2.0f);
    // Both waves share one centre and open to the right, 50 degrees above and below the level.
    const Shape waves = P::Union(P::Arc({32, 32}, 10, -50, 50, W - 1), P::Arc({32, 32}, 20, -50, 50, W - 1));
    return Glyph("icon_volume", P::Union(speaker, waves));
}

std::shared_ptr<Engine::Sprite> Vibration() {
    const Shape phone = P::Subtract(P::Box({32, 32}, {11, 19}, 4), P::Box({32, 31}, {6.5f, 12}, 1.5f));
    const Shape left = P::Polyline({{15, 20}, {10, 26}, {15, 32}, {10, 38}, {15, 44}}, W - 2);
    // The left zigzag mirrored about x 32: 15 becomes 49 and 10 becomes 54.
    const Shape right = P::Polyline({{49, 20}, {54, 26}, {49, 32}, {54, 38}, {49, 44}}, W - 2);
    return Glyph("icon_vibration", P::Union({phone, left, right, P::Circle({32, 47}, 2.0f)}));
}

std::shared_ptr<Engine::Sprite> Sensitivity() {
    const Vector2 c{32, 34};
    std::vector<Shape> parts;
    // Ticks around the dial, from the lower left over the top to the lower right.
    for (int i = 0; i < 7; ++i) parts.push_back(P::Circle(Polar(c, 25, 135.0f + i * 45.0f), 2.6f));
    // The pointer is a slot cut toward 225 degrees, in line with the third dot. With its round end
    // it stops at about 13.3, inside the knob's 15, so the rim stays whole.
    const Shape knob = P::Subtract(P::Circle(c, 15), P::Segment(c, Polar(c, 11, 225), 4.5f));
    parts.push_back(knob);
    return Glyph("icon_sensitivity", P::Union(parts));
}

}  // namespace

// Makers that take a flag are wrapped in lambdas with the flag fixed, so all entries are called
// without arguments. Building the list draws nothing.
std::vector<std::pair<std::string, UIIcons::Maker>> UIIcons::All() {
    return {
        {kCoin, &Coin},
        {kStar, [] { return Star(true); }},
        {kStarDark, [] { return Star(false); }},
        {kCrown, [] { return Crown(true); }},
        {kCrownDark, [] { return Crown(false); }},
        {kPlay, &Play},
        {kPause, &Pause},
        {kRestart, &Restart},
        {kHome, &Home},
        {kSettings, &Settings},
        {kClose, &Close},
        {kBack, &Back},
        {kVideo, &Video},
        {kChest, &Chest},
        {kLock, &Lock},
        {kCheck, &Check},
        {kHeart, &Heart},
        {kHeartOff, &HeartOff},
        {kMusic, &Music},
        {kTasks, &Tasks},
        {kShop, &Shop},
        {kSkin, &Skin},
        {kMoreGames, &MoreGames},
        {kHistory, &History},
        {kRateStar, [] { return RateStar(true); }},
        {kRateStarEmpty, [] { return RateStar(false); }},
        {kSpinner, &Spinner},
        {kWifi, &Wifi},
        {kNoWifi, &NoWifi},
        {kVolume, &Volume},
        {kVibration, &Vibration},
        {kSensitivity, &Sensitivity},
        {kTrophy, &Trophy},
        {kEnergy, &Energy},
    };
}

// The picture is drawn anew on each call, so a caller that needs it again should keep the sprite.
// An unknown path gives null.
std::shared_ptr<Engine::Sprite> UIIcons::Draw(const std::string& path) {
    for (auto& [p, make] : All())
        if (p == path) return make();
    return nullptr;
}
