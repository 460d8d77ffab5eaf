/*
 * Turns a label's string and settings into textured rectangles. The setters store a value and mark
 * the vertices dirty; OnPopulateMesh then has TextGenerator lay the text out, has the font
 * rasterise each glyph into its atlas, and adds one rectangle per visible glyph. The mesh depends
 * on the atlas generation and the pixel scale as well, so both are remembered and MeshOutdated
 * compares them.
 */
#include "Engine/UI/Text.h"

#include <algorithm>
#include <cmath>

#include "Engine/UI/RectTransform.h"

namespace Engine {

void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
}

const std::shared_ptr<Font>& Text::font() const {
    // The default font is fetched on first need and then kept, so a later change of default does
    // not reach this label unless its font is reset to null.
    if (!font_) font_ = Font::Default();
    return font_;
}

void Text::setFont(std::shared_ptr<Font> f) {
    font_ = std::move(f);
    SetVerticesDirty();
}

void Text::setFontSize(int s) {
    // Clamped before the comparison, so setting 2000 twice dirties the mesh once at most. Size 0
    // draws nothing unless best fit picks the size.
    s = std::clamp(s, 0, 1000);
    if (s == fontSize_) return;
    fontSize_ = s;
    SetVerticesDirty();
}

void Text::setLineSpacing(float s) {
    // A NaN or infinite spacing would spread into the line positions, so it falls back to 1.
    lineSpacing_ = std::isfinite(s) ? s : 1.0f;
    SetVerticesDirty();
}

void Text::setAlignment(TextAnchor a) {
    alignment_ = a;
    SetVerticesDirty();
}

void Text::setHorizontalOverflow(HorizontalWrapMode m) {
    horizontalOverflow_ = m;
    SetVerticesDirty();
}

void Text::setVerticalOverflow(VerticalWrapMode m) {
    verticalOverflow_ = m;
    SetVerticesDirty();
}

void Text::setResizeTextForBestFit(bool b) {
    bestFit_ = b;
    SetVerticesDirty();
}

void Text::setResizeTextMinSize(int s) {
    bestFitMin_ = std::clamp(s, 0, 1000);
    SetVerticesDirty();
}

void Text::setResizeTextMaxSize(int s) {
    bestFitMax_ = std::clamp(s, 0, 1000);
    SetVerticesDirty();
}

TextGenerationSettings Text::GetGenerationSettings() const {
    TextGenerationSettings s;
    // A raw pointer kept alive by font_, so the settings must not be used after setFont replaces
    // the font.
    s.font = font().get();
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.alignment = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = bestFitMin_;
    s.resizeTextMaxSize = bestFitMax_;
    return s;
}

float Text::preferredWidth() const {
    return TextGenerator::PreferredWidth(text_, GetGenerationSettings());
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    float width = rt ? rt->rect().width : 0.0f;
    return TextGenerator::PreferredHeight(text_, GetGenerationSettings(), width);
}

std::shared_ptr<Texture> Text::mainTexture() const {
    const auto& f = font();
    return f ? f->atlas() : nullptr;
}

bool Text::MeshOutdated(float pixelScale) const {
    const auto& f = font();
    return (f && f->atlasGeneration() != meshGeneration_) || pixelScale != meshPixelScale_;
}

void Text::OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale) {
    // Stored ahead of the early returns; otherwise a label with no font or rectangle would count
    // as outdated every time.
    meshPixelScale_ = pixelScale;
    usedFontSize_ = 0;
    lineCount_ = 0;
    const auto& f = font();
    RectTransform* rt = rectTransform();
    if (!f || !rt) return;
    // Read before rasterising, so a generation change during the loop below leaves this mesh
    // outdated and it is built again.
    meshGeneration_ = f->atlasGeneration();
    auto res = TextGenerator::Generate(text_, GetGenerationSettings(), rt->rect());
    usedFontSize_ = res.fontSize;
    lineCount_ = static_cast<int>(res.lines.size());
    if (res.glyphs.empty()) return;
    // Rasterise at the size the glyphs cover on screen so they stay sharp under the canvas scale.
    const float scale = pixelScale > 0 ? pixelScale : 1.0f;
    // Size 15 at scale 1.5 is 22.5 and rasterises at 23 pixels. Scaling back by 15/23 rather than
    // by 1/1.5 keeps the drawn size at exactly 15 units.
    const int px = std::max(1, static_cast<int>(std::lround(res.fontSize * scale)));
    const float toUnits = static_cast<float>(res.fontSize) / static_cast<float>(px);
    out.reserve(res.glyphs.size() * 6);
    for (const auto& g : res.glyphs) {
        const Font::AtlasGlyph& ag = f->Rasterize(g.glyph, px);
        if (!ag.ok || ag.empty) continue;
        Vector2 mn{g.pen.x + ag.x0 * toUnits, g.pen.y + ag.y0 * toUnits};
        Vector2 mx{g.pen.x + ag.x1 * toUnits, g.pen.y + ag.y1 * toUnits};
        AddRect(out, mn, mx, ag.uv0, ag.uv1);
    }
    // Glyphs that did not fit a full atlas come back next frame, when the atlas starts afresh
    // under a new generation and this mesh counts as outdated.
}

}  // namespace Engine
