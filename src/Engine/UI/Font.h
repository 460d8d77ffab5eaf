#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Math/Vector2.h"
#include "Engine/Render/Texture.h"

namespace Engine {

// A TrueType font read with FreeType, with a glyph atlas the interface draws text from.
//
// Metrics are in ems (multiply by the font size); they come from the outlines unhinted, so a
// text's size does not depend on the pixel size it is drawn at. Glyphs are rasterised on demand
// into one atlas texture (white, coverage in alpha), keyed by glyph and pixel size. When the
// atlas fills it is cleared (and grown, up to a limit) at the start of the next frame, and
// `atlasGeneration` changes so texts rebuild their quads.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // From the bytes of a font file; null (with a log line) when FreeType cannot read them.
    static std::shared_ptr<Font> FromBytes(std::string bytes, std::string name);
    // From a resource path without extension ("Fonts/DejaVuSans").
    static std::shared_ptr<Font> Load(const std::string& resourcePath);
    // The game's interface font, "Fonts/DejaVuSans", loaded once; null when it is missing.
    static std::shared_ptr<Font> Default();
    // Lets Resources::Load<Font>(path) find fonts.
    static void RegisterLoader();

    // A run of characters a font draws as other characters.
    struct Substitution {
        std::u32string from;
        std::u32string to;
    };
    // A font of `base`'s face that draws some runs of characters as others: a label font whose
    // "6" between two counts reads as "/", or whose "06" is a mark. The text keeps its own
    // characters; only its drawing changes. At each position the longest matching run wins.
    // Null when `base` cannot be read again.
    static std::shared_ptr<Font> WithSubstitutions(const Font& base, std::string name,
                                                   std::vector<Substitution> substitutions);
    const std::vector<Substitution>& substitutions() const { return substitutions_; }
    // `text` as this font draws it.
    std::u32string Substitute(const std::u32string& text) const;

    const std::string& name() const { return name_; }
    float ascent() const { return ascent_; }    // above the baseline
    float descent() const { return descent_; }  // below the baseline, positive
    float lineHeight() const { return lineHeight_; }

    // Glyph for a code point, or 0 when the font has none.
    uint32_t GlyphIndex(char32_t c) const;
    // Advance of a glyph in ems; the box glyphs have their own widths.
    float Advance(uint32_t glyph) const;
    float Kerning(uint32_t left, uint32_t right) const;

    // Stand-ins drawn for characters the font lacks: a narrow and a full-width box.
    static constexpr uint32_t kBoxGlyph = 0xFFFFFF00u;
    static constexpr uint32_t kWideBoxGlyph = 0xFFFFFF01u;
    static constexpr float kBoxAdvance = 0.6f;
    static constexpr float kWideBoxAdvance = 1.0f;

    // A glyph's bitmap at a pixel size: its rectangle in pixels relative to the pen on the
    // baseline, and its place in the atlas. `ok` is false when it did not fit this frame.
    struct AtlasGlyph {
        bool ok = false;
        bool empty = true;  // nothing to draw (a space)
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Vector2 uv0, uv1;
    };
    const AtlasGlyph& Rasterize(uint32_t glyph, int pixelSize);

    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    uint64_t atlasGeneration() const { return generation_; }
    int atlasSize() const { return atlasSize_; }

    // Clears a full atlas; the interface system calls it before building each frame.
    void BeginFrame();
    static void BeginFrameAll();

private:
    Font() = default;
    struct Face;
    bool Pack(int w, int h, int& x, int& y);
    void ResetAtlas(int size);
    void DrawBox(uint32_t glyph, int pixelSize, AtlasGlyph& g);

    std::string name_;
    std::string bytes_;
    std::vector<Substitution> substitutions_;
    std::unique_ptr<Face> face_;
    float unitsPerEm_ = 2048;
    float ascent_ = 0.8f, descent_ = 0.2f, lineHeight_ = 1.0f;
    mutable std::unordered_map<char32_t, uint32_t> glyphCache_;
    mutable std::unordered_map<uint32_t, float> advanceCache_;
    mutable std::unordered_map<uint64_t, float> kerningCache_;
    bool hasKerning_ = false;

    std::shared_ptr<Texture> atlas_;
    int atlasSize_ = 512;
    uint64_t generation_ = 1;
    bool full_ = false;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    int lastPixelSize_ = -1;
    std::unordered_map<uint64_t, AtlasGlyph> atlasGlyphs_;
};

}  // namespace Engine
