#pragma once
#include <memory>

#include "Engine/Math/Color.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Texture.h"

// The run's generated art: tile and ball textures for the three colours in both texture sets,
// the shadow and emission colours, and the meshes of tiles, star and crown. Everything is drawn
// from code, so the game ships no image files for the track.
//
// Colours are given as indexes: 0 blue, 1 red, 2 yellow; sets as 0 (first) or 1 (second).
class RunArtwork {
public:
    static constexpr int kBallSkins = 14;

    // The colour a tile of this colour and set is known by.
    static Engine::Color TileColor(int color, int group);

    // Top of a normal tile: a glossy slab with a bright rim (set 0) or diagonal bands (set 1).
    // `marked`: with the colour's pattern printed on it (ColorMarks), for colour-blind play.
    static std::shared_ptr<Engine::Texture> TileTexture(int color, int group, bool marked = false);
    // The wide colour-change tile: a strip of diamonds over the new colour (and its pattern).
    static std::shared_ptr<Engine::Texture> LongTileTexture(int color, int group, bool marked = false);
    // Soft dark shadow under a tile, translucent.
    static Engine::Color ShadowColor(int color, int group);

    // Ball surface of a skin (0 to 13 for skins 1001 to 1014), wrapped around the sphere; `marked`
    // prints the colour's pattern over the skin.
    static std::shared_ptr<Engine::Texture> BallTexture(int skin, int color, int group, bool marked = false);

    // Pattern cells (ColorMarks) across and along each surface: sized so a cell is about an
    // eighth of a tile's width on every tile, and square on the ball.
    static constexpr float kTileCellsAcross = 4.0f, kTileCellsAlong = 4.8f;
    static constexpr float kLongTileCellsAcross = 14.4f, kLongTileCellsAlong = 4.8f;
    static constexpr float kBallCellsAround = 10.0f, kBallCellsPoleToPole = 5.0f;
    static Engine::Color BallEmission(int skin, int color, int group);

    // A slab `width` wide (x), `height` tall and `depth` long (z) with bevelled top edges; the
    // pivot sits `height` below the top face, the top face maps the whole texture.
    static std::shared_ptr<Engine::Mesh> TileMesh(float width, float height, float depth);
    // Flat patch under a tile, facing up.
    static std::shared_ptr<Engine::Mesh> ShadowMesh(float width, float depth);
    // A five-pointed star 0.026 across and a crown 1.3 across, both standing up and facing -z:
    // the pickup shows the star at scale 10 and the crown at scale 0.2, so both end up alike.
    static std::shared_ptr<Engine::Mesh> StarMesh();
    static std::shared_ptr<Engine::Mesh> CrownMesh();
    // White rounded patch fading out at its edges: tinted by the shadow colour.
    static std::shared_ptr<Engine::Texture> ShadowTexture();
    // Soft round spot for particles.
    static std::shared_ptr<Engine::Texture> GlowTexture();
};
