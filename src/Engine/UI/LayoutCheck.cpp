#include "Engine/UI/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Engine/Core/App.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Font.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Mask.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/TextGenerator.h"
#include "Engine/UI/UISystem.h"

namespace Engine {

namespace {

// The overlap and cut checks compare with >, so an excess of exactly this much still passes.
constexpr float kSlack = LayoutCheck::kSlackPixels;
// What hides a text under it: a dialog's card does; the dimmer over the screen behind a dialog
// (70 %) leaves it readable.
constexpr float kHidingAlpha = 0.9f;

float Right(const Rect& r) {
    return r.x + r.width;
}
float Top(const Rect& r) {
    return r.y + r.height;
}

// Rectangles that do not meet give a zero width or height, not a negative one, so callers can test
// the size: x from 0 to 10 and x from 15 to 20 give max(0, 10 - 15) = 0.
Rect Intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(Right(a), Right(b)), y1 = std::min(Top(a), Top(b));
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// More than the slack in both directions.
bool Overlap(const Rect& a, const Rect& b) {
    const Rect i = Intersection(a, b);
    return i.width > kSlack && i.height > kSlack;
}

Rect Union(const Rect& a, const Rect& b) {
    // An empty `a` is only the starting value; joining it in would stretch the result to the
    // screen's origin.
    if (a.width <= 0 && a.height <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(Right(a), Right(b)) - x0, std::max(Top(a), Top(b)) - y0};
}

// The hundredth of a pixel on each side absorbs float rounding where two edges coincide.
bool Covers(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x + 0.01f && outer.y <= inner.y + 0.01f && Right(outer) + 0.01f >= Right(inner) &&
           Top(outer) + 0.01f >= Top(inner);
}

// How far `inner` sticks out of `outer`, the largest of its four sides, and which side that is
// (screen pixels: y grows upwards).
struct Overhang {
    float by = 0;
    const char* side = "";  // "left of", "right of", "below", "above"
    const char* edge = "";  // "left", "right", "bottom", "top"
};
Overhang Outside(const Rect& outer, const Rect& inner) {
    const Overhang sides[] = {{outer.x - inner.x, "left of", "left"},
                              {Right(inner) - Right(outer), "right of", "right"},
                              {outer.y - inner.y, "below", "bottom"},
                              {Top(inner) - Top(outer), "above", "top"}};
    // Starts at 0, so a rectangle fully inside gives 0 and empty names. With outer x from 0 to 100
    // and inner x from 95 to 107, the right side wins with 107 - 100 = 7. On a tie the side listed
    // first stays.
    Overhang o;
    for (const Overhang& side : sides)
        if (side.by > o.by) o = side;
    return o;
}
Overhang Furthest(const Rect& outer, const std::vector<Rect>& glyphs) {
    Overhang most;
    for (const Rect& g : glyphs)
        if (Overhang o = Outside(outer, g); o.by > most.by) most = o;
    return most;
}

std::string Quoted(const std::string& text) {
    std::string s;
    // A finding is one line, so line breaks in the text become spaces.
    for (char c : text) s += c == '\n' ? ' ' : c;
    if (s.size() > 32) {
        // At most 29 bytes plus three dots stay within 32. A byte of the form 10xxxxxx continues a
        // UTF-8 character, so the cut steps back to a first byte: a three-byte character starting
        // at byte 28 is dropped whole, and the cut falls at 28.
        size_t cut = 29;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        s = s.substr(0, cut) + "...";
    }
    return "\"" + s + "\"";
}

std::string Pixels(float px) {
    std::ostringstream o;
    o << static_cast<int>(std::lround(px)) << " px";
    return o.str();
}

struct LaidOutText {
    size_t index = 0;  // in draw order
    const UISystem::ShownGraphic* shown = nullptr;
    Text* text = nullptr;
    std::vector<Rect> glyphs;   // ink boxes on the screen
    std::vector<Rect> visible;  // what of them shows: cut to the masks and the screen
    Rect box;                   // all of the visible ones
    TextGenerator::Result layout;
    int boxes = 0;  // characters the font lacks, drawn as boxes
};

// The glyphs as Text draws them: the generator's pens, each glyph's bitmap box at the size it is
// rasterised at on this canvas.
LaidOutText LayOut(size_t index, const UISystem::ShownGraphic& g, Text* t, const Rect& screenRect) {
    LaidOutText out;
    out.index = index;
    out.shown = &g;
    out.text = t;
    const auto& font = t->font();
    RectTransform* rt = t->rectTransform();
    // Nothing can be measured without a font or a rectangle; the empty glyph list makes Run drop
    // the text.
    if (!font || !rt) return out;
    out.layout = TextGenerator::Generate(t->text(), t->GetGenerationSettings(), rt->rect());
    const int size = out.layout.fontSize;
    const float scale = g.pixelScale > 0 ? g.pixelScale : 1.0f;
    // Glyphs are rasterised at a whole pixel size of at least 1, and toUnits takes their boxes
    // back to canvas units. Font size 15 at scale 1.5 is 22.5, rounded to 23 px, so a box 23 px
    // wide becomes 23 * 15 / 23 = 15 units. Dividing by the scale instead would ignore the
    // rounding.
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    const float toUnits = static_cast<float>(size) / static_cast<float>(px);
    for (const auto& glyph : out.layout.glyphs) {
        // Counted before the ink and clipping tests, so a lacking character counts even where it
        // is cut away.
        if (glyph.glyph == Font::kBoxGlyph || glyph.glyph == Font::kWideBoxGlyph) ++out.boxes;
        const Font::AtlasGlyph& ag = font->Rasterize(glyph.glyph, px);
        Rect local;
        if (ag.ok) {
            // A glyph without ink, such as a space, can neither collide nor be cut.
            if (ag.empty) continue;
            local = {glyph.pen.x + ag.x0 * toUnits, glyph.pen.y + ag.y0 * toUnits, (ag.x1 - ag.x0) * toUnits,
                     (ag.y1 - ag.y0) * toUnits};
        } else {
            // A full atlas: the glyph's cell instead of its ink.
            local = {glyph.pen.x, glyph.pen.y - font->descent() * size, font->Advance(glyph.glyph) * size,
                     (font->ascent() + font->descent()) * size};
        }
        const Rect screen = g.ToScreen(local);
        out.glyphs.push_back(screen);
        Rect seen = Intersection(screen, screenRect);
        if (g.clipped) seen = Intersection(seen, g.clipRect);
        // A glyph wholly behind a mask or off the screen leaves nothing visible, yet stays in
        // `glyphs` for the cut check.
        if (seen.width <= 0 || seen.height <= 0) continue;
        out.visible.push_back(seen);
        out.box = Union(out.box, seen);
    }
    return out;
}

// The nearest object at or above `o` with a mask, and whether a scroll view is on the way (its
// viewport cuts rows as they scroll, by design).
const SceneObject* MaskAbove(const SceneObject* o, bool& scrolling) {
    scrolling = false;
    // Components on `o` itself are passed over: they count neither as its mask nor as its scroll
    // view.
    for (const SceneObject* p = o; p; p = p->parentObject()) {
        if (p != o && p->GetComponent<ScrollRect>()) scrolling = true;
        if (p == o) continue;
        auto* m = p->GetComponent<Mask>();
        auto* r = p->GetComponent<RectMask2D>();
        if ((m && m->enabled()) || (r && r->enabled())) {
            // The scroll view may sit on the mask's own object or further up, so the search goes
            // on from the mask towards the root. For List (ScrollRect) / Viewport (mask) / Row,
            // the mask is found at Viewport and the scroll view only here, at List.
            for (const SceneObject* q = p; q && !scrolling; q = q->parentObject())
                if (q->GetComponent<ScrollRect>()) scrolling = true;
            return p;
        }
    }
    return nullptr;
}

std::string Named(const LaidOutText& t) {
    return "'" + LayoutCheck::PathOf(t.text->gameObject()) + "' " + Quoted(t.text->text());
}

// Gives at most one finding per text: the tests go from the text's own layout outwards to its
// rectangle, the screen and the mask, and the first that fails ends the check. The text must have
// glyphs, as Run ensures; LayOut yields none without a RectTransform, which is used here without a
// test.
void CheckCut(const LaidOutText& t, const Rect& screenRect, std::vector<LayoutCheck::Finding>& out) {
    auto add = [&](const std::string& what) {
        out.push_back(
            {LayoutCheck::Kind::Cut, "cut: " + Named(t) + " " + what, t.text->gameObject(), nullptr});
    };
    const auto& l = t.layout;
    if (l.totalLines > static_cast<int>(l.lines.size())) {
        add("shows " + std::to_string(l.lines.size()) + " of its " + std::to_string(l.totalLines) + " lines");
        return;
    }
    if (l.brokenWords > 0) {
        add("breaks a word inside: the word is wider than its box");
        return;
    }
    // Outside its own rectangle, measured on the screen.
    const Rect own = t.shown->ToScreen(t.text->rectTransform()->rect());
    if (const Overhang o = Furthest(own, t.glyphs); o.by > kSlack) {
        add("runs " + Pixels(o.by) + " " + o.side + " its rect");
        return;
    }
    // The rows of a list run past the screen's edge as they scroll.
    bool inScrollView = false;
    // A text in a scroll view skips only the screen test and still goes on to the mask test.
    for (const SceneObject* p = t.text->gameObject()->parentObject(); p && !inScrollView;
         p = p->parentObject())
        inScrollView = p->GetComponent<ScrollRect>() != nullptr;
    if (const Overhang o = Furthest(screenRect, t.glyphs); o.by > kSlack && !inScrollView) {
        add("runs " + Pixels(o.by) + " off the screen's " + o.edge + " edge");
        return;
    }
    if (t.shown->clipped) {
        bool scrolling = false;
        const SceneObject* mask = MaskAbove(t.text->gameObject(), scrolling);
        // The amount comes from clipRect; MaskAbove supplies the name for the message and tells
        // whether the cut is just scrolling.
        const Overhang o = Furthest(t.shown->clipRect, t.glyphs);
        if (o.by > kSlack && !scrolling)
            add("is cut " + Pixels(o.by) + " by the mask of '" + (mask ? LayoutCheck::PathOf(mask) : "?") +
                "'");
    }
}

// The first place the glyphs of two texts cover each other, or an empty rect.
Rect FirstOverlap(const LaidOutText& a, const LaidOutText& b) {
    // Cheap tests come first: the two whole boxes, then a glyph of `a` against the box of `b`, and
    // only then glyph pairs. A hit exceeds the slack in both directions, so a zero width tells the
    // caller there is none.
    if (!Overlap(a.box, b.box)) return {};
    for (const Rect& ga : a.visible) {
        if (!Overlap(ga, b.box)) continue;
        for (const Rect& gb : b.visible)
            if (Overlap(ga, gb)) return Intersection(ga, gb);
    }
    return {};
}

// A drop shadow or an outline: the same words drawn again a few pixels off.
bool IsShadow(const LaidOutText& a, const LaidOutText& b) {
    if (a.text->text() != b.text->text() || a.visible.size() != b.visible.size()) return false;
    // A fifth of the font size, in screen pixels: size 30 at a pixel scale of 2 allows 0.2 * 30 *
    // 2 = 12 px along each axis.
    const float near = 0.2f * static_cast<float>(std::max(a.layout.fontSize, 1)) * a.shown->pixelScale;
    return std::fabs(a.box.x - b.box.x) <= near && std::fabs(a.box.y - b.box.y) <= near;
}

}  // namespace

const char* LayoutCheck::KindName(Kind kind) {
    switch (kind) {
        case Kind::Overlap:
            return "overlap";
        case Kind::Cut:
            return "cut";
        case Kind::Placeholder:
            return "placeholder";
    }
    // Reached only by a value outside the enum.
    return "?";
}

std::string LayoutCheck::PathOf(const SceneObject* object) {
    std::string path;
    int depth = 0;
    // Climbs from the object and puts each parent in front: Ok, Buttons/Ok, Card/Buttons/Ok, then
    // stops. Null gives an empty string.
    for (const SceneObject* o = object; o && depth < 3; o = o->parentObject(), ++depth)
        path = o->name() + (path.empty() ? "" : "/" + path);
    return path;
}

std::vector<LayoutCheck::Finding> LayoutCheck::Run(int* textCount, int* pictureCount) {
    // Zeroed first, so the early returns below leave valid counts.
    if (textCount) *textCount = 0;
    if (pictureCount) *pictureCount = 0;
    std::vector<Finding> findings;
    if (!App::Exists()) return findings;
    auto* ui = App::Current().FindSystem<UISystem>();
    if (!ui) return findings;
    std::vector<UISystem::ShownGraphic> shown;
    ui->CollectShown(shown);
    const Platform& platform = App::Current().platform();
    const Rect screen{0, 0, static_cast<float>(platform.screenWidth()),
                      static_cast<float>(platform.screenHeight())};

    std::vector<LaidOutText> texts;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* t = dynamic_cast<Text*>(shown[i].graphic);
        if (!t || t->text().find_first_not_of(" \t\r\n") == std::string::npos) continue;
        LaidOutText laid = LayOut(i, shown[i], t, screen);
        // A text with ink is kept even when none of it is visible: its empty box meets no other in
        // the overlap test, but the cut check still sees it.
        if (!laid.glyphs.empty()) texts.push_back(std::move(laid));
    }

    // Takes each pair once. `texts` keeps the draw order, so `a` is the lower text and `b` the
    // upper one.
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const LaidOutText& a = texts[i];
            const LaidOutText& b = texts[j];
            const Rect where = FirstOverlap(a, b);
            if (where.width <= 0 || IsShadow(a, b)) continue;
            // Something opaque drawn between them that hides the lower one there (a card over a
            // screen).
            bool hidden = false;
            // Only a graphic drawn after `a` and before `b` can hide the lower text and leave the
            // upper one. It must cover the whole of `where` by itself; two that cover half each do
            // not add up.
            for (size_t k = a.index + 1; k < b.index && !hidden; ++k)
                hidden = !dynamic_cast<Text*>(shown[k].graphic) && shown[k].alpha >= kHidingAlpha &&
                         Covers(shown[k].screen, where);
            if (hidden) continue;
            findings.push_back({Kind::Overlap, "overlap: " + Named(a) + " and " + Named(b),
                                a.text->gameObject(), b.text->gameObject()});
        }
    }
    // Cuts are added after the overlaps and before the placeholders, the order the header
    // promises.
    for (const LaidOutText& t : texts) CheckCut(t, screen, findings);

    for (const LaidOutText& t : texts)
        if (t.boxes > 0)
            findings.push_back({Kind::Placeholder,
                                "placeholder: " + Named(t) + " draws " + std::to_string(t.boxes) +
                                    (t.boxes == 1 ? " character" : " characters") +
                                    " its font lacks as boxes",
                                t.text->gameObject(), nullptr});
    // Blank texts and those without ink are not in this count.
    if (textCount) *textCount = static_cast<int>(texts.size());
    for (const auto& g : shown) {
        std::string what;
        if (pictureCount && (dynamic_cast<Image*>(g.graphic) || dynamic_cast<RawImage*>(g.graphic)))
            ++*pictureCount;
        // An Image that was never given a sprite is a plain rectangle and gives no finding. The
        // texture pointer is tested before isPlaceholder() is called through it, so these branches
        // must keep their order.
        if (auto* img = dynamic_cast<Image*>(g.graphic)) {
            const auto& sprite = img->sprite();
            if (img->spriteMissing())
                what = "has no sprite: its picture did not load";
            else if (sprite && !sprite->texture)
                what = "has a sprite without a texture";
            else if (sprite && sprite->texture->isPlaceholder())
                what = "draws the placeholder texture: its picture did not decode";
        } else if (auto* raw = dynamic_cast<RawImage*>(g.graphic)) {
            // Unlike an Image without a sprite, a RawImage without a texture is always reported.
            if (!raw->texture())
                what = "has no texture";
            else if (raw->texture()->isPlaceholder())
                what = "draws the placeholder texture: its picture did not decode";
        }
        if (!what.empty())
            findings.push_back({Kind::Placeholder,
                                "placeholder: '" + PathOf(g.graphic->gameObject()) + "' " + what,
                                g.graphic->gameObject(), nullptr});
    }
    return findings;
}

}  // namespace Engine
