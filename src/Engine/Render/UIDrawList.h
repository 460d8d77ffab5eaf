#pragma once
#include <memory>
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/Texture.h"

namespace Engine {

// What the interface canvas hands the renderer each frame: textured, coloured triangles in
// screen pixels (origin bottom-left), in draw order, optionally clipped to a screen rectangle.
struct UIVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct UIDrawCommand {
    std::shared_ptr<Texture> texture;  // null draws untextured (white)
    std::vector<UIVertex> vertices;    // triangle list
    bool clip = false;
    Rect clipRect;
    bool alphaTexture = false;  // glyph atlases: texture alpha only, colour from vertices
};

class UIDrawList {
public:
    std::vector<UIDrawCommand> commands;
    void Clear() { commands.clear(); }
    // Appends a quad (corners bottom-left, top-left, top-right, bottom-right), merging into the
    // previous command when texture and clip match.
    void AddQuad(const std::shared_ptr<Texture>& tex, const Vector2 pos[4], const Vector2 uv[4], Color c,
                 bool clip = false, Rect clipRect = {}, bool alphaTexture = false) {
        UIDrawCommand* cmd = commands.empty() ? nullptr : &commands.back();
        if (!cmd || cmd->texture != tex || cmd->clip != clip || cmd->alphaTexture != alphaTexture ||
            (clip && (cmd->clipRect.x != clipRect.x || cmd->clipRect.y != clipRect.y ||
                      cmd->clipRect.width != clipRect.width || cmd->clipRect.height != clipRect.height))) {
            commands.push_back({tex, {}, clip, clipRect, alphaTexture});
            cmd = &commands.back();
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        for (int i : idx) cmd->vertices.push_back({pos[i], uv[i], c});
    }

    // The vertex list to append triangles to (three vertices each): the last command's when its
    // texture and clip match, else a new command's.
    std::vector<UIVertex>& TriangleTarget(const std::shared_ptr<Texture>& tex, bool clip = false,
                                          Rect clipRect = {}, bool alphaTexture = false) {
        UIDrawCommand* cmd = commands.empty() ? nullptr : &commands.back();
        if (!cmd || cmd->texture != tex || cmd->clip != clip || cmd->alphaTexture != alphaTexture ||
            (clip && (cmd->clipRect.x != clipRect.x || cmd->clipRect.y != clipRect.y ||
                      cmd->clipRect.width != clipRect.width || cmd->clipRect.height != clipRect.height))) {
            commands.push_back({tex, {}, clip, clipRect, alphaTexture});
            cmd = &commands.back();
        }
        return cmd->vertices;
    }
};

}  // namespace Engine
