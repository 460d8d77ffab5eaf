/*
 * Lays out UTF-8 text as positioned glyphs. Shape decodes the text into items with widths in ems,
 * split into paragraphs; BreakLines cuts these into lines for a width in ems; Generate picks the
 * size, drops lines that do not fit, aligns the block and places each glyph. Because shaping does
 * not depend on size, best fit can try many sizes on a single shaping. The preferred sizes come
 * from the same steps, so they agree with what Generate lays out at that font size.
 */
#include "Engine/UI/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "Engine/UI/Font.h"

namespace Engine {

namespace {

struct Item {
    char32_t c;
    uint32_t glyph;
    float adv;  // ems
};

bool IsSpace(char32_t c) {
    // U+3000 is also in IsWide's ranges; BreakLines tests for spaces first, so it behaves as a
    // space there.
    return c == U' ' || c == U'\t' || c == 0x3000;
}

struct Shaped {
    std::vector<Item> items;
    // Half-open ranges of items. Newlines are in none of them, and a blank line is an empty range.
    std::vector<std::pair<size_t, size_t>> paragraphs;
};

Shaped Shape(std::string_view utf8, const Font& font) {
    Shaped s;
    std::u32string text = font.Substitute(TextGenerator::DecodeUtf8(utf8));
    s.items.reserve(text.size());
    size_t pStart = 0;
    for (char32_t c : text) {
        if (c == U'\n') {
            // "a\n\nb" gives the ranges 0..1, 1..1 and 1..2; a newline at the very end adds an
            // empty last line.
            s.paragraphs.push_back({pStart, s.items.size()});
            pStart = s.items.size();
            continue;
        }
        // Dropped, so "\r\n" counts as one line break.
        if (c == U'\r') continue;
        if (c == U'\t') {
            uint32_t sp = font.GlyphIndex(U' ');
            // A tab is four spaces wide wherever it stands; there are no tab stops.
            s.items.push_back({U'\t', sp, font.Advance(sp) * 4.0f});
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;  // other control characters draw nothing
        uint32_t g = font.GlyphIndex(c);
        // Glyph 0 means the font lacks the character, so a box of matching width stands in for it.
        if (g == 0) g = TextGenerator::IsWide(c) ? Font::kWideBoxGlyph : Font::kBoxGlyph;
        s.items.push_back({c, g, font.Advance(g)});
    }
    if (!text.empty()) s.paragraphs.push_back({pStart, s.items.size()});
    return s;
}

struct LineSpan {
    size_t begin, end;        // end excludes trailing spaces
    float width;              // ems
    bool brokenWord = false;  // ends inside a word that did not fit a line of its own
};

float Measure(const std::vector<Item>& items, size_t a, size_t b, const Font& font) {
    float w = 0;
    for (size_t i = a; i < b; ++i) {
        // Kerning against the item before `a` is left out, as that item is on another line.
        if (i > a) w += font.Kerning(items[i - 1].glyph, items[i].glyph);
        w += items[i].adv;
    }
    return w;
}

void EmitLine(std::vector<LineSpan>& out, const std::vector<Item>& items, size_t a, size_t b,
              const Font& font, bool brokenWord = false) {
    while (b > a && IsSpace(items[b - 1].c)) --b;
    // Trailing spaces are trimmed before measuring, so centred and right-aligned lines are placed
    // by their visible part.
    out.push_back({a, b, Measure(items, a, b, font), brokenWord});
}

// Greedy line breaking of every paragraph; maxEm < 0 means no wrapping.
std::vector<LineSpan> BreakLines(const Shaped& s, const Font& font, float maxEm) {
    std::vector<LineSpan> lines;
    constexpr size_t npos = static_cast<size_t>(-1);
    const bool wrap = maxEm >= 0;
    for (auto [p0, p1] : s.paragraphs) {
        size_t lineStart = p0;
        // Index at which the next line could start, or npos when the current line offers no break
        // yet.
        size_t lastBreak = npos;
        float width = 0;
        for (size_t i = p0; i < p1; ++i) {
            const Item& it = s.items[i];
            float k = i > lineStart ? font.Kerning(s.items[i - 1].glyph, it.glyph) : 0.0f;
            if (IsSpace(it.c)) {
                // Spaces may hang past the edge; the next word starts the new line.
                width += k + it.adv;
                lastBreak = i + 1;
                continue;
            }
            const bool wide = TextGenerator::IsWide(it.c);
            if (wide && i > lineStart) lastBreak = i;
            // The i > lineStart test gives every line at least one item, so even a width of 0
            // terminates. The small tolerance lets text fit a rectangle of its own measured width
            // despite rounding.
            if (wrap && i > lineStart && width + k + it.adv > maxEm + 1e-5f) {
                // With "aa bb", each item 0.5 em, no kerning and a limit of 2, the last b would
                // reach 2.5. The break noted after the space is at 3, so "aa" is emitted and the
                // new line starts at the first b.
                const bool atBreak = lastBreak != npos && lastBreak > lineStart && lastBreak <= i;
                const size_t next = atBreak ? lastBreak : i;
                EmitLine(lines, s.items, lineStart, next, font, !atBreak && !wide);
                lineStart = next;
                while (lineStart < i && IsSpace(s.items[lineStart].c)) ++lineStart;
                // Items from the new start up to i were already scanned, so their width is
                // measured again without the old line's part.
                width = Measure(s.items, lineStart, i, font);
                lastBreak = npos;
                k = i > lineStart ? font.Kerning(s.items[i - 1].glyph, it.glyph) : 0.0f;
            }
            width += k + it.adv;
            // A wide character allows a break on both sides, so text without spaces can wrap
            // between any two of them.
            if (wide) lastBreak = i + 1;
        }
        // Also runs for an empty paragraph, which is how blank lines take up height.
        EmitLine(lines, s.items, lineStart, p1, font);
    }
    return lines;
}

float BlockHeight(int lines, const Font& font, int size, float spacing) {
    if (lines <= 0) return 0;
    const float lh = font.lineHeight() * size;
    // Spacing scales the steps between lines, not the first line: three lines of height 12 at
    // spacing 1.5 give 12 + 2 * 18 = 48.
    return lh + (lines - 1) * lh * spacing;
}

}  // namespace

std::u32string TextGenerator::DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        }
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are as bad as broken bytes.
        if (ok) {
            const char32_t minimum = len == 2 ? 0x80 : (len == 3 ? 0x800 : 0x10000);
            if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips one byte, not the whole claimed length, so valid text after a broken sequence
            // survives: E2 82 41 yields two replacement characters and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

bool TextGenerator::IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

float TextGenerator::PreferredWidth(std::string_view utf8, const TextGenerationSettings& st) {
    if (!st.font || st.fontSize <= 0 || utf8.empty()) return 0;
    Shaped s = Shape(utf8, *st.font);
    float w = 0;
    for (const LineSpan& l : BreakLines(s, *st.font, -1.0f)) w = std::max(w, l.width);
    // Uses fontSize even when best fit is on; PreferredHeight does the same.
    return w * st.fontSize;
}

float TextGenerator::PreferredHeight(std::string_view utf8, const TextGenerationSettings& st, float width) {
    if (!st.font || st.fontSize <= 0 || utf8.empty()) return 0;
    Shaped s = Shape(utf8, *st.font);
    // Dividing by the font size turns canvas units into ems; -1 tells BreakLines not to wrap.
    float maxEm =
        st.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(0.0f, width) / st.fontSize : -1.0f;
    auto lines = BreakLines(s, *st.font, maxEm);
    return BlockHeight(static_cast<int>(lines.size()), *st.font, st.fontSize, st.lineSpacing);
}

TextGenerator::Result TextGenerator::Generate(std::string_view utf8, const TextGenerationSettings& st,
                                              Rect r) {
    Result res;
    // The font size is not tested yet, because best fit ignores it and chooses its own.
    if (!st.font || utf8.empty()) return res;
    const Font& font = *st.font;
    Shaped s = Shape(utf8, font);
    const bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap;

    auto layoutAt = [&](int size) {
        return BreakLines(s, font, wrap ? std::max(0.0f, r.width) / static_cast<float>(size) : -1.0f);
    };
    int size = st.fontSize;
    std::vector<LineSpan> lines;
    if (st.resizeTextForBestFit) {
        // The largest size whose lines all fit the rectangle, found by halving the range.
        int lo = std::max(1, std::min(st.resizeTextMinSize, st.resizeTextMaxSize));
        // With the minimum above the maximum, the maximum is used for both. The range starts at 1
        // or more, so layoutAt does not divide by zero.
        int hi = std::max(lo, st.resizeTextMaxSize);
        // When wrapping, height alone decides, since the lines are already broken to the width; a
        // size that splits a word can still be chosen.
        auto fits = [&](int sz) {
            auto ls = layoutAt(sz);
            if (BlockHeight(static_cast<int>(ls.size()), font, sz, st.lineSpacing) > r.height + 1e-3f)
                return false;
            if (!wrap)
                for (auto& l : ls)
                    if (l.width * sz > r.width + 1e-3f) return false;
            return true;
        };
        // If no size fits, the smallest is used. For 10..40 where 22 is the largest that fits, the
        // tries are 25, 17, 21, 23 and 22.
        int best = lo;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (fits(mid)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = best;
    }
    // Must come before layoutAt, which divides by the size.
    if (size <= 0) return res;
    lines = layoutAt(size);
    res.fontSize = size;
    res.totalLines = static_cast<int>(lines.size());

    const float lh = font.lineHeight() * size;
    const float step = lh * st.lineSpacing;
    size_t shown = lines.size();
    if (st.verticalOverflow == VerticalWrapMode::Truncate) {
        // Whole lines only: with lines of 12 and a height of 30, two are shown. A rectangle lower
        // than one line shows none, while totalLines keeps the full count.
        shown = 0;
        while (shown < lines.size() && shown * step + lh <= r.height + 1e-3f) ++shown;
    }
    res.height = BlockHeight(static_cast<int>(shown), font, size, st.lineSpacing);

    const int a = static_cast<int>(st.alignment);
    // Relies on the anchors being numbered row by row from the upper left: 5 gives column 2, row
    // 1, which is right-aligned at mid-height.
    const int column = a % 3, row = a / 3;
    // y grows upwards and r.y is the bottom edge. A block of 40 centred in a height of 100 gets
    // its top at 70, leaving 30 on either side.
    float top = r.y + r.height;
    if (row == 1) top = r.y + (r.height + res.height) * 0.5f;
    if (row == 2) top = r.y + res.height;

    for (size_t li = 0; li < shown; ++li) {
        const LineSpan& span = lines[li];
        Line line;
        line.firstGlyph = static_cast<int>(res.glyphs.size());
        line.width = span.width * size;
        line.baseline = top - font.ascent() * size - static_cast<float>(li) * step;
        float x = r.x;
        if (column == 1) x = r.x + (r.width - line.width) * 0.5f;
        // A line wider than the rectangle sticks out to the left here, and on both sides when
        // centred.
        if (column == 2) x = r.x + r.width - line.width;
        for (size_t i = span.begin; i < span.end; ++i) {
            if (i > span.begin) x += font.Kerning(s.items[i - 1].glyph, s.items[i].glyph) * size;
            // Spaces move the pen but add no glyph, so a line's glyphCount can be smaller than its
            // number of characters.
            if (!IsSpace(s.items[i].c)) res.glyphs.push_back({s.items[i].glyph, {x, line.baseline}});
            x += s.items[i].adv * size;
        }
        line.glyphCount = static_cast<int>(res.glyphs.size()) - line.firstGlyph;
        if (span.brokenWord) ++res.brokenWords;
        res.width = std::max(res.width, line.width);
        res.lines.push_back(line);
    }
    return res;
}

}  // namespace Engine
