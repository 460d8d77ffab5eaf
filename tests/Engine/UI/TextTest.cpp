/*
 * Checks text from the font file up to the drawn quads: glyph metrics and lookup, then measuring,
 * wrapping, aligning and truncating through TextGenerator, then the vertices a Text adds to the UI
 * draw list. Expected sizes are mostly built from the font's own metrics and from measured widths
 * rather than fixed pixel figures. Tests that look at the draw list first run a frame or rebuild
 * the UI, since setting text or size alone is not enough to read drawn output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/UI/Font.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/TextGenerator.h"
#include "Engine/UI/UISystem.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

class TextTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        font = Font::Default();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the font
        // without checking it.
        ASSERT_TRUE(font) << "the interface font must be copied into the build's Resources/Fonts";
        canvas = MakeCanvas();
    }
    Text* Label(const std::string& s, Vector2 size, int fontSize = 20) {
        auto* t = Make<Text>("label", canvas->transform(), {0, 0}, size);
        t->setFontSize(fontSize);
        t->setText(s);
        return t;
    }
    TextGenerationSettings Settings(int size = 20) {
        TextGenerationSettings s;
        // A plain pointer into the fixture's shared font, valid only while that font is held.
        // Fields not set here keep their defaults.
        s.font = font.get();
        s.fontSize = size;
        return s;
    }
    // Measures with the same default size of 20 as Settings, so widths from here can be compared
    // with layouts made from Settings().
    float Width(const std::string& s, int size = 20) {
        return TextGenerator::PreferredWidth(s, Settings(size));
    }

    std::shared_ptr<Font> font;
    Canvas* canvas = nullptr;
};

TEST_F(TextTest, FontMetricsComeFromTheFontFile) {
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483, line height 2384.
    EXPECT_NEAR(font->lineHeight(), 2384.0f / 2048.0f, 1e-4f);
    // Metrics are fractions of the font size. Descent is reported as a positive number although
    // the file stores it as negative, and 1901 + 483 = 2384, so one line is exactly ascent plus
    // descent.
    EXPECT_NEAR(font->ascent(), 1901.0f / 2048.0f, 1e-4f);
    EXPECT_NEAR(font->descent(), 483.0f / 2048.0f, 1e-4f);
    EXPECT_NE(font->GlyphIndex(U'A'), 0u);
    // Index 0 means the face has no glyph for the character, which is what the box fallback tested
    // further down relies on.
    EXPECT_EQ(font->GlyphIndex(U'你'), 0u);
    EXPECT_GT(font->Advance(font->GlyphIndex(U'W')), font->Advance(font->GlyphIndex(U'i')));
}

TEST_F(TextTest, PreferredWidthIsTheWidestLineAndScalesWithSize) {
    const float ab = Width("ab"), a = Width("a"), b = Width("b");
    // Kerning is also a fraction of the font size, so it is multiplied by 20 to match the widths.
    const float kern = font->Kerning(font->GlyphIndex(U'a'), font->GlyphIndex(U'b')) * 20;
    EXPECT_NEAR(ab, a + b + kern, 1e-3f);
    EXPECT_GT(Width("a b"), ab);
    // Exact doubling holds only if advances are not rounded to whole pixels at each size.
    EXPECT_NEAR(Width("Hello there", 40), 2 * Width("Hello there", 20), 1e-3f);
    EXPECT_NEAR(Width("short\na much longer line\nmid"), Width("a much longer line"), 1e-3f);
    EXPECT_NEAR(Width("trailing   "), Width("trailing"), 1e-3f);  // spaces at a line's end take no room
    EXPECT_EQ(Width(""), 0.0f);
}

TEST_F(TextTest, PreferredHeightWrapsAtTheRectangleWidth) {
    const float lh = font->lineHeight() * 20;
    const std::string s = "one two three four";
    // Wide enough for "one two" and "three four" but not for "one two three".
    const float w = Width("one two three") - 1;
    // Guards the setup: if the second line did not fit either, the text would take three lines and
    // the checks below would fail for the wrong reason.
    ASSERT_LT(Width("three four"), w);
    Text* t = Label(s, {w, 200});
    EXPECT_NEAR(t->preferredHeight(), 2 * lh, 1e-3f);
    EXPECT_NEAR(t->preferredWidth(), Width(s), 1e-3f);  // preferred width never wraps
    // Uses the label's own settings so that this layout wraps as the label does.
    auto res = TextGenerator::Generate(s, t->GetGenerationSettings(), Rect{0, 0, w, 200});
    ASSERT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(res.lines[0].glyphCount, 6);  // "onetwo": spaces draw nothing
    EXPECT_EQ(res.lines[1].glyphCount, 9);
    // The space at the break is not counted in the line's width.
    EXPECT_NEAR(res.lines[0].width, Width("one two"), 1e-3f);

    t->setLineSpacing(1.5f);
    // Spacing scales the step from one line to the next but not the first line, so two lines take
    // 1 + 1.5 = 2.5 line heights.
    EXPECT_NEAR(t->preferredHeight(), lh + 1.5f * lh, 1e-3f);
    t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    // With horizontal overflow nothing wraps, so one line is left and the spacing no longer
    // matters.
    EXPECT_NEAR(t->preferredHeight(), lh, 1e-3f);
}

TEST_F(TextTest, ToastSizingFromPreferredSizes) {
    // How the toast fits its card: short texts keep one line, long ones wrap at the maximum width.
    const float maxWidth = 300;
    Text* t = Label("Got 20 coins.", {200, 40}, 30);
    ASSERT_LT(t->preferredWidth(), maxWidth);
    auto* rt = Rt(t);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, t->preferredWidth());
    EXPECT_NEAR(t->preferredHeight(), font->lineHeight() * 30, 1e-3f);

    t->setText("Failed to loading, please check the network and try again later.");
    ASSERT_GT(t->preferredWidth(), maxWidth);
    // The width must be set before the height is asked for, because preferredHeight wraps at the
    // current width.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, maxWidth);
    // Rounded up so that the box is never a fraction shorter than the text, which could cost the
    // last line.
    const float h = std::ceil(t->preferredHeight());
    const int lines = static_cast<int>(std::lround(t->preferredHeight() / (font->lineHeight() * 30)));
    EXPECT_GE(lines, 3);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, h);
    Step();
    EXPECT_EQ(t->lineCount(), lines);  // every wrapped line is shown in a box of that height
}

TEST_F(TextTest, WordsLongerThanTheLineBreakInside) {
    // Half a unit of slack lets the fifth letter fit despite rounding, while a sixth cannot. There
    // is no space to break at, so the word splits into 5 and 5.
    const float w = Width("abcde") + 0.5f;
    auto res = TextGenerator::Generate("abcdefghij", Settings(), Rect{0, 0, w, 500});
    ASSERT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(res.lines[0].glyphCount, 5);
    EXPECT_EQ(res.lines[1].glyphCount, 5);
}

TEST_F(TextTest, MissingCharactersBecomeBoxesAndCjkBreaksAnywhere) {
    auto s = Settings();
    EXPECT_NEAR(TextGenerator::PreferredWidth("你好世界", s), 4 * Font::kWideBoxAdvance * 20, 1e-3f);
    // 50 units hold two wide boxes but not a third, so the four characters split two and two
    // without any space between them.
    auto res = TextGenerator::Generate("你好世界", s, Rect{0, 0, 2.5f * 20, 500});
    ASSERT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(res.lines[0].glyphCount, 2);
    for (auto& g : res.glyphs) EXPECT_EQ(g.glyph, Font::kWideBoxGlyph);
    // Latin text runs up to a CJK character and breaks before it.
    const float w = Width("ab") + 20 * 1.5f;
    res = TextGenerator::Generate("ab你好", s, Rect{0, 0, w, 500});
    ASSERT_EQ(res.lines.size(), 2u);
    // The 30 units left after "ab" take one box, giving two letters and a box on the first line.
    EXPECT_EQ(res.lines[0].glyphCount, 3);
    // A CJK character after a word moves alone to the next line; the word stays.
    res = TextGenerator::Generate("hello world你", s, Rect{0, 0, Width("hello world") + 10, 500});
    ASSERT_EQ(res.lines.size(), 2u);
    // Ten letters, as the space draws nothing. The 10 units to spare are too few for a wide box.
    EXPECT_EQ(res.lines[0].glyphCount, 10);
    EXPECT_EQ(res.lines[1].glyphCount, 1);
    // A narrow character the font lacks gets the narrow box.
    res = TextGenerator::Generate("\xF0\x9F\x8E\xB5", s, Rect{0, 0, 500, 500});  // a music note emoji
    ASSERT_EQ(res.glyphs.size(), 1u);
    EXPECT_EQ(res.glyphs[0].glyph, Font::kBoxGlyph);
}

TEST_F(TextTest, BrokenUtf8DecodesAsReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one. The bad byte becomes one replacement character and decoding resumes at the next byte.
    EXPECT_EQ(TextGenerator::DecodeUtf8("a\xFF"
                                        "b"),
              std::u32string(U"a\uFFFDb"));
    // In these broken sequences each byte gives its own replacement character, so two bytes give
    // two and the three byte surrogate gives three.
    EXPECT_EQ(TextGenerator::DecodeUtf8("\xE4\xBD"), std::u32string(U"\uFFFD\uFFFD"));  // cut short
    EXPECT_EQ(TextGenerator::DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));  // overlong '/'
    EXPECT_EQ(TextGenerator::DecodeUtf8("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));  // surrogate
    // Valid three and four byte sequences side by side decode to exactly two characters.
    EXPECT_EQ(TextGenerator::DecodeUtf8("\xE4\xBD\xA0\xF0\x9F\x8E\xB5"), std::u32string(U"你\U0001F3B5"));
}

// One anchor with the place it should give the line; free width is the rectangle's width minus the
// line's.
struct AlignCase {
    TextAnchor anchor;
    float xFraction;  // 0 left, 0.5 centre, 1 right of the free width
    int row;          // 0 upper, 1 middle, 2 lower
};

TEST_F(TextTest, NineAnchorsPlaceTheLine) {
    const Rect r{-100, -50, 200, 100};
    const float lw = Width("Hi");
    const float asc = font->ascent() * 20, lh = font->lineHeight() * 20;
    const AlignCase cases[] = {
        {TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 0.5f, 0},  {TextAnchor::UpperRight, 1, 0},
        {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 0.5f, 1}, {TextAnchor::MiddleRight, 1, 1},
        {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::LowerCenter, 0.5f, 2},  {TextAnchor::LowerRight, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        auto s = Settings();
        s.alignment = c.anchor;
        auto res = TextGenerator::Generate("Hi", s, r);
        ASSERT_EQ(res.lines.size(), 1u);
        EXPECT_NEAR(res.glyphs[0].pen.x, r.x + (r.width - lw) * c.xFraction, 1e-3f);
        // The top of the line, with y growing upwards. At size 20 a line is about 23.28 high, so
        // the top is at 50 for upper, 11.64 for middle and -26.72 for lower. The baseline lies one
        // ascent below it.
        const float top = c.row == 0 ? r.y + r.height : (c.row == 1 ? r.y + (r.height + lh) / 2 : r.y + lh);
        EXPECT_NEAR(res.lines[0].baseline, top - asc, 1e-3f);
    }
}

TEST_F(TextTest, TruncationDropsLinesThatDoNotFitUnlessOverflowing) {
    const float lh = font->lineHeight() * 20;
    auto s = Settings();
    // The height takes two lines and one unit more, so the third is dropped from lines but still
    // counted in totalLines. That difference is how a caller can tell that text was cut.
    auto res = TextGenerator::Generate("one\ntwo\nthree", s, Rect{0, 0, 300, 2 * lh + 1});
    EXPECT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(res.totalLines, 3);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    res = TextGenerator::Generate("one\ntwo\nthree", s, Rect{0, 0, 300, 2 * lh + 1});
    EXPECT_EQ(res.lines.size(), 3u);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
    auto s = Settings(20);
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 8;
    s.resizeTextMaxSize = 60;
    const std::string text = "Best with headphones";
    const Rect r{0, 0, 150, 60};
    auto res = TextGenerator::Generate(text, s, r);
    ASSERT_GE(res.fontSize, 8);
    // Strictly below the maximum, so that the next size up is still allowed and can be rejected
    // only because it does not fit.
    ASSERT_LT(res.fontSize, 60);
    // Repeats the fit test independently: the height of the text wrapped at the rectangle's width,
    // at a given size, against the rectangle's height.
    auto fits = [&](int size) {
        auto t = s;
        t.fontSize = size;
        return TextGenerator::PreferredHeight(text, t, r.width) <= r.height;
    };
    EXPECT_TRUE(fits(res.fontSize));
    EXPECT_FALSE(fits(res.fontSize + 1));
    // At the chosen size no line has been cut off.
    EXPECT_EQ(static_cast<int>(res.lines.size()), res.totalLines);
}

TEST_F(TextTest, DrawnGlyphsSampleTheAtlas) {
    Text* t = Label("A b", {200, 50}, 32);
    t->setColor(Color::red());
    auto& ui = App::Current().GetSystem<UISystem>();
    // Builds the draw list directly, without running a frame.
    ui.Rebuild();
    const auto& list = ui.CurrentDrawList();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& cmd = list.commands[0];
    EXPECT_TRUE(cmd.alphaTexture);
    EXPECT_EQ(cmd.texture, font->atlas());
    // Each glyph is a quad of two triangles, so six vertices.
    ASSERT_EQ(cmd.vertices.size(), 12u);  // two glyphs, the space draws nothing
    EXPECT_EQ(cmd.vertices[0].color, Color::red());
    // The 'A' quad's part of the atlas holds coverage; the atlas around it is clear.
    Vector2 uv0 = cmd.vertices[0].uv, uv1 = cmd.vertices[2].uv;
    // Vertices 0 and 2 are opposite corners of the quad, so their texture coordinates times the
    // atlas size bound the glyph's pixels.
    const auto& atlas = *font->atlas();
    const int x0 = static_cast<int>(uv0.x * atlas.width()), x1 = static_cast<int>(uv1.x * atlas.width());
    const int y0 = static_cast<int>(uv0.y * atlas.height()), y1 = static_cast<int>(uv1.y * atlas.height());
    float inside = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) inside = std::max(inside, atlas.GetPixel(x, y).a);
    // The maximum is taken because much of the box around an 'A' is empty; a single sample could
    // miss the strokes.
    EXPECT_GT(inside, 0.9f);
    EXPECT_EQ(atlas.GetPixel(atlas.width() - 1, atlas.height() - 1).a, 0.0f);
    // Rasterised at the canvas's pixel size: 32 units tall glyphs at scale 1 are about 23 px high.
    float quadHeight = cmd.vertices[1].position.y - cmd.vertices[0].position.y;
    EXPECT_NEAR(quadHeight, 32 * 0.73f, 3.0f);
}

TEST_F(TextTest, AFullAtlasGrowsAndEveryGlyphComesBack) {
    // Loaded separately so that the growth happens in an atlas of its own and not in the fixture's
    // font.
    auto own = Font::Load("Fonts/DejaVuSans");  // a fresh atlas, 512 px square
    ASSERT_TRUE(own);
    ASSERT_EQ(own->atlasSize(), 512);
    std::string all;
    for (char c = '!'; c <= '~'; ++c) all += c;  // 94 glyphs at 120 px do not fit 512 x 512
    Text* t = Label(all, {20000, 400}, 120);
    t->setFont(own);
    // Without this the 94 characters could wrap, and lines beyond the box height would be dropped,
    // upsetting the glyph count.
    t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    auto& ui = App::Current().GetSystem<UISystem>();
    // Summed over all commands. The range '!' to '~' leaves out the space, so every character
    // should give one quad.
    auto quads = [&] {
        size_t n = 0;
        for (auto& cmd : ui.CurrentDrawList().commands) n += cmd.vertices.size() / 6;
        return n;
    };
    Step();
    EXPECT_LT(quads(), all.size());  // the first frame draws what fitted
    // Read between the two frames: the generation has to change during the second, when the glyphs
    // are drawn from the larger atlas.
    const uint64_t gen = own->atlasGeneration();
    Step();
    EXPECT_GT(own->atlasSize(), 512);
    EXPECT_NE(own->atlasGeneration(), gen);
    EXPECT_EQ(quads(), all.size());
    // The last command must use the atlas the font has now, not the one it had before growing.
    EXPECT_EQ(ui.CurrentDrawList().commands.back().texture, own->atlas());
}

// A label font draws runs of the text as others (the longest run first) and keeps the text.
TEST_F(TextTest, AFontWithSubstitutionsDrawsRunsAsOtherCharacters) {
    // In "065" the run "06" is taken whole, giving the mark and then 5; replacing "6" first would
    // give "0/5". In "660" the final 0 follows the sixes, so it is no match and stays.
    auto label = Font::WithSubstitutions(*font, "label", {{U"6", U"/"}, {U"06", U"\u25B6"}, {U"", U"x"}});
    ASSERT_TRUE(label);
    EXPECT_EQ(label->substitutions().size(), 2u) << "an empty run would match everywhere";
    const struct {
        std::u32string text, drawn;
    } cases[] = {
        {U"265", U"2/5"}, {U"065", U"\u25B65"}, {U"0606", U"\u25B6\u25B6"},
        {U"660", U"//0"}, {U"123", U"123"},     {U"", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(label->Substitute(c.text), c.drawn);
    // The source font is left without substitutions.
    EXPECT_EQ(font->Substitute(U"265"), U"265");
    EXPECT_NE(label->GlyphIndex(U'\u25B6'), 0u) << "the mark must be in the face, not a box";

    // Drawn as "2/5": as wide as that text in the plain font, while the label keeps "265".
    TextGenerationSettings s = Settings(30);
    TextGenerationSettings l = s;
    l.font = label.get();
    EXPECT_NEAR(TextGenerator::PreferredWidth("265", l), TextGenerator::PreferredWidth("2/5", s), 1e-3f);
    // Makes the equality above meaningful: the two texts really differ in width, so the match
    // shows the substitution was measured.
    EXPECT_GT(std::fabs(TextGenerator::PreferredWidth("265", l) - TextGenerator::PreferredWidth("265", s)),
              0.5f);
    Text* t = Label("265", {200, 40}, 30);
    t->setFont(label);
    EXPECT_EQ(t->text(), "265");
    EXPECT_NEAR(t->preferredWidth(), TextGenerator::PreferredWidth("2/5", s), 1e-3f);
}

TEST_F(TextTest, MissingFontIsReportedNotFatal) {
    // Created before the load so that it is already listening when the failure is logged.
    rhtest::LogCapture log;
    EXPECT_EQ(Font::Load("Fonts/NoSuchFont"), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchFont"));
    // Bytes that are not a font also give null rather than a half-made font.
    EXPECT_EQ(Font::FromBytes("not a font", "junk"), nullptr);
    Text* t = Label("x", {100, 100});
    t->setFont(nullptr);  // falls back to the interface font
    EXPECT_GT(t->preferredWidth(), 0);
}

}  // namespace
