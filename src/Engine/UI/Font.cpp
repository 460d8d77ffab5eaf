/*
 * Reads outline fonts through FreeType, answers metrics in ems and draws glyphs into an atlas
 * texture per font. Lookups fill caches on demand, from code point to glyph, advance, kerning and
 * finally atlas entry. Running out of room only sets full_; the atlas is emptied later, in
 * BeginFrame, so quads already built in the current frame keep valid coordinates. BeginFrameAll
 * reaches the fonts through a shared list of weak pointers that FromBytes fills. No locks are
 * taken although const methods write to the caches, so calls must not overlap between threads.
 */
#include "Engine/UI/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Engine/Core/Log.h"
#include "Engine/Resources/Resources.h"

namespace Engine {

struct Font::Face {
    FT_Face face = nullptr;
};

namespace {
// The library is started on the first call and shared by all faces. A failed start is remembered
// as null, so it is logged once and FromBytes then returns null each time.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("UI", "FreeType did not start; texts will be empty");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Weak pointers, so the list does not keep a font alive; BeginFrameAll drops the expired ones.
std::vector<std::weak_ptr<Font>>& LiveFonts() {
    static std::vector<std::weak_ptr<Font>> fonts;
    return fonts;
}

constexpr int kMaxAtlasSize = 4096;
constexpr int kMaxPixelSize = 512;
}  // namespace

// The face is closed here, before the members are destroyed, because FreeType reads from bytes_
// for as long as the face is open.
Font::~Font() {
    if (face_ && face_->face) FT_Done_Face(face_->face);
}

std::shared_ptr<Font> Font::FromBytes(std::string bytes, std::string name) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    std::shared_ptr<Font> f(new Font());
    f->name_ = std::move(name);
    // FT_New_Memory_Face does not copy its input, so the font must own the bytes and leave them
    // unchanged while the face exists.
    f->bytes_ = std::move(bytes);
    f->face_ = std::make_unique<Face>();
    FT_Face face = nullptr;
    if (f->bytes_.empty() || FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(f->bytes_.data()),
                                                static_cast<FT_Long>(f->bytes_.size()), 0, &face) != 0) {
        Log::Error("UI", "font '", f->name_, "' could not be read (", f->bytes_.size(), " bytes)");
        return nullptr;
    }
    // Handed to the font before the checks below, so an early return closes the face through the
    // destructor.
    f->face_->face = face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        Log::Error("UI", "font '", f->name_, "' has no outlines");
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    f->unitsPerEm_ = static_cast<float>(face->units_per_EM);
    // Font units become ems: with 2048 units per em, an ascender of 1536 gives 0.75. FreeType's
    // descender is normally negative, hence the change of sign.
    f->ascent_ = face->ascender / f->unitsPerEm_;
    f->descent_ = -face->descender / f->unitsPerEm_;
    f->lineHeight_ = face->height / f->unitsPerEm_;
    // Some fonts give no line height; ascent plus descent then stands in for it.
    if (f->lineHeight_ <= 0) f->lineHeight_ = f->ascent_ + f->descent_;
    f->hasKerning_ = FT_HAS_KERNING(face);
    f->ResetAtlas(f->atlasSize_);
    LiveFonts().push_back(f);
    return f;
}

std::shared_ptr<Font> Font::Load(const std::string& resourcePath) {
    auto file = Resources::FindFile(resourcePath, {".ttf", ".otf", ""});
    if (!file) {
        Log::Error("UI", "font '", resourcePath, "' not found under ", Resources::Root());
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (bytes.str().empty()) {
        Log::Error("UI", "font '", resourcePath, "' could not be read");
        return nullptr;
    }
    return FromBytes(bytes.str(), resourcePath);
}

// Once found, the font is held by the static pointer and returned even if the resource root
// changes later.
std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font;
    static std::string triedRoot;
    static bool tried = false;
    if (font) return font;
    // Look again only when the resource folder has changed since the last miss.
    if (tried && triedRoot == Resources::Root()) return nullptr;
    tried = true;
    triedRoot = Resources::Root();
    font = Load("Fonts/DejaVuSans");
    return font;
}

// Opens a second face on a copy of the bytes, so the new font has its own atlas and caches.
// Substitutions that base already has are not carried over.
std::shared_ptr<Font> Font::WithSubstitutions(const Font& base, std::string name,
                                              std::vector<Substitution> substitutions) {
    std::shared_ptr<Font> f = FromBytes(base.bytes_, std::move(name));
    if (!f) return nullptr;
    // Empty runs would match everywhere and draw nothing of the text.
    std::erase_if(substitutions, [](const Substitution& s) { return s.from.empty(); });
    f->substitutions_ = std::move(substitutions);
    return f;
}

// Scans left to right and does not look at replaced text again. With rules "0" to "a" and "06" to
// "b", the text "106" becomes "1b". The strict size comparison lets the earlier rule win between
// equal lengths, and also rules out empty runs, so i moves forward on each pass.
std::u32string Font::Substitute(const std::u32string& text) const {
    if (substitutions_.empty()) return text;
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Substitution* best = nullptr;
        for (const Substitution& s : substitutions_)
            if (s.from.size() > (best ? best->from.size() : 0) && text.compare(i, s.from.size(), s.from) == 0)
                best = &s;
        if (best) {
            out += best->to;
            i += best->from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

void Font::RegisterLoader() {
    Resources::RegisterLoader<Font>([](const std::string& path) { return Load(path); });
}

// A result of 0 is cached too, so a character the font lacks is looked up only once.
uint32_t Font::GlyphIndex(char32_t c) const {
    auto it = glyphCache_.find(c);
    if (it != glyphCache_.end()) return it->second;
    uint32_t g = face_ && face_->face ? FT_Get_Char_Index(face_->face, static_cast<FT_ULong>(c)) : 0;
    glyphCache_.emplace(c, g);
    return g;
}

float Font::Advance(uint32_t glyph) const {
    if (glyph == kBoxGlyph) return kBoxAdvance;
    if (glyph == kWideBoxGlyph) return kWideBoxAdvance;
    auto it = advanceCache_.find(glyph);
    if (it != advanceCache_.end()) return it->second;
    // FT_LOAD_NO_SCALE gives the advance in font units whatever pixel size Rasterize last set:
    // 1024 of 2048 units is 0.5 em. A failed query is cached as 0.
    FT_Fixed adv = 0;
    float a = 0;
    if (face_ && face_->face && FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &adv) == 0)
        a = static_cast<float>(adv) / unitsPerEm_;
    advanceCache_.emplace(glyph, a);
    return a;
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    // Box glyphs are not in the face and glyph 0 means a missing character, so neither is kerned.
    // hasKerning_ is set only once a face is open, which is why face_ is used below without a
    // check.
    if (!hasKerning_ || left >= kBoxGlyph || right >= kBoxGlyph || left == 0 || right == 0) return 0;
    // The left glyph fills the high 32 bits, so the pairs (3, 5) and (5, 3) have separate entries.
    uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerningCache_.find(key);
    if (it != kerningCache_.end()) return it->second;
    FT_Vector v{0, 0};
    float k = 0;
    if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_UNSCALED, &v) == 0) k = v.x / unitsPerEm_;
    kerningCache_.emplace(key, k);
    return k;
}

// Empties the atlas at the given size, held between 64 and kMaxAtlasSize. The texture object is
// replaced only when the size changes. Clearing atlasGlyphs_ ends the life of references returned
// by Rasterize, and the new generation tells users that their coordinates are stale.
void Font::ResetAtlas(int size) {
    size = std::clamp(size, 64, kMaxAtlasSize);
    if (!atlas_ || atlas_->width() != size) {
        atlas_ = std::make_shared<Texture>(size, size);
        atlas_->name = "font atlas " + name_;
        atlas_->linearFilter = true;
    }
    auto& px = atlas_->pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        // Colour stays white even where alpha is 0, so linear filtering at glyph edges does not
        // mix in a dark colour.
        px[i] = px[i + 1] = px[i + 2] = 255;
        px[i + 3] = 0;
    }
    atlas_->Apply();
    atlasSize_ = size;
    // The pen starts one texel in, leaving an empty border around the atlas.
    penX_ = penY_ = 1;
    rowHeight_ = 0;
    atlasGlyphs_.clear();
    ++generation_;
}

// Doubles the size until the limit, for example from 512 to 1024; at the limit it only clears, and
// the glyphs still in use are drawn again on demand.
void Font::BeginFrame() {
    if (!full_) return;
    full_ = false;
    if (atlasSize_ < kMaxAtlasSize) {
        Log::Info("UI", "glyph atlas of '", name_, "' full; growing to ", atlasSize_ * 2);
        ResetAtlas(atlasSize_ * 2);
    } else {
        ResetAtlas(atlasSize_);
    }
}

void Font::BeginFrameAll() {
    auto& fonts = LiveFonts();
    for (auto it = fonts.begin(); it != fonts.end();) {
        if (auto f = it->lock()) {
            f->BeginFrame();
            ++it;
        } else {
            it = fonts.erase(it);
        }
    }
}

// Places rectangles left to right in rows, with a one-texel gap so filtering does not pick up a
// neighbour. From pen (1, 1), a 10 by 12 glyph lands at (1, 1) and moves the pen to x = 12; if the
// next one does not fit in the width, it starts a row at y = 1 + 12 + 1 = 14. A row is as high as
// its tallest glyph.
bool Font::Pack(int w, int h, int& x, int& y) {
    if (w + 2 > atlasSize_ || h + 2 > atlasSize_) return false;
    if (penX_ + w + 1 > atlasSize_) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + h + 1 > atlasSize_) return false;
    x = penX_;
    y = penY_;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

// Draws a hollow frame standing on the baseline. At 20 pixels the narrow box has advance 12 and
// margin 2, so it is 8 wide, 14 high and 1 thick. The lower limits keep it visible at tiny sizes.
void Font::DrawBox(uint32_t glyph, int px, AtlasGlyph& g) {
    const float adv = (glyph == kWideBoxGlyph ? kWideBoxAdvance : kBoxAdvance) * px;
    const int margin = std::max(1, static_cast<int>(std::lround(px * 0.08f)));
    const int w = std::max(2, static_cast<int>(std::lround(adv)) - 2 * margin);
    const int h = std::max(2, static_cast<int>(std::lround(px * 0.7f)));
    const int t = std::max(1, px / 14);
    int ax = 0, ay = 0;
    if (!Pack(w, h, ax, ay)) {
        full_ = true;
        g.ok = false;
        return;
    }
    auto& pix = atlas_->pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool edge = x < t || y < t || x >= w - t || y >= h - t;
            pix[(static_cast<size_t>(ay + y) * atlasSize_ + ax + x) * 4 + 3] = edge ? 255 : 0;
        }
    atlas_->Apply();
    g.ok = true;
    g.empty = false;
    g.x0 = static_cast<float>(margin);
    g.x1 = static_cast<float>(margin + w);
    g.y0 = 0;
    g.y1 = static_cast<float>(h);
    const float s = static_cast<float>(atlasSize_);
    g.uv0 = {ax / s, ay / s};
    g.uv1 = {(ax + w) / s, (ay + h) / s};
}

// Finds or draws a glyph at a pixel size. When there is no room it returns kMissing and caches
// nothing, so the glyph is tried again after the atlas is cleared. A returned reference to a
// cached entry survives later insertions, as unordered_map guarantees, but not ResetAtlas.
const Font::AtlasGlyph& Font::Rasterize(uint32_t glyph, int px) {
    static const AtlasGlyph kMissing{};
    // Clamped before the key is built, so sizes beyond the limit share the entry of the limit.
    px = std::clamp(px, 1, kMaxPixelSize);
    const uint64_t key = (static_cast<uint64_t>(px) << 32) | glyph;
    if (auto it = atlasGlyphs_.find(key); it != atlasGlyphs_.end()) return it->second;
    AtlasGlyph g;
    if (glyph == kBoxGlyph || glyph == kWideBoxGlyph) {
        DrawBox(glyph, px, g);
        if (!g.ok) return kMissing;
        return atlasGlyphs_.emplace(key, g).first->second;
    }
    FT_Face face = face_ ? face_->face : nullptr;
    if (!face) return kMissing;
    // The size is state of the face, so it is set again only when it differs from the last one
    // used.
    if (px != lastPixelSize_) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
        lastPixelSize_ = px;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        g.ok = true;  // nothing drawable: keep the advance, draw nothing
        return atlasGlyphs_.emplace(key, g).first->second;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Glyphs without pixels, such as a space, are cached as ok and empty and take no atlas room.
    if (w == 0 || h == 0) {
        g.ok = true;
        return atlasGlyphs_.emplace(key, g).first->second;
    }
    int ax = 0, ay = 0;
    if (!Pack(w, h, ax, ay)) {
        full_ = true;
        return kMissing;
    }
    auto& pix = atlas_->pixels();
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int r = 0; r < h; ++r) {
        // A negative pitch means the bottom row comes first in memory; mirroring the index keeps r
        // counting from the top.
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<size_t>(r) * pitch
                                                 : bm.buffer + static_cast<size_t>(h - 1 - r) * pitch;
        // Bitmap rows run top-down; the atlas, like every texture, stores the bottom row first.
        const size_t dstRow = static_cast<size_t>(ay + (h - 1 - r));
        for (int c = 0; c < w; ++c) {
            uint8_t a = 0;
            // Mono bitmaps pack eight pixels to a byte, highest bit first: column 10 is byte 1,
            // mask 0x20. Other modes are read as one coverage byte per pixel.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            else
                a = src[c];
            pix[(dstRow * atlasSize_ + ax + c) * 4 + 3] = a;
        }
    }
    atlas_->Apply();
    g.ok = true;
    g.empty = false;
    g.x0 = static_cast<float>(face->glyph->bitmap_left);
    g.x1 = g.x0 + w;
    // bitmap_top is the height of the top row above the baseline, so a top of 9 with 12 rows gives
    // y0 = -3, a part below the line.
    g.y1 = static_cast<float>(face->glyph->bitmap_top);
    g.y0 = g.y1 - h;
    const float s = static_cast<float>(atlasSize_);
    g.uv0 = {ax / s, ay / s};
    g.uv1 = {(ax + w) / s, (ay + h) / s};
    return atlasGlyphs_.emplace(key, g).first->second;
}

}  // namespace Engine
