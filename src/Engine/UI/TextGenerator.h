#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Math/Vector2.h"
#include "Engine/Platform/Platform.h"

namespace Engine {

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextGenerationSettings {
    const Font* font = nullptr;
    int fontSize = 14;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
};

// Breaks UTF-8 text into lines and places its glyphs in a rectangle. Lines break at spaces,
// before and after full-width (CJK) characters, and inside a word only when the word alone is
// wider than the line. "\n" starts a new line. Characters the font lacks become box glyphs.
class TextGenerator {
public:
    struct Glyph {
        uint32_t glyph;
        Vector2 pen;  // on the baseline, in the rectangle's local space
    };
    struct Line {
        int firstGlyph = 0;
        int glyphCount = 0;
        float width = 0;     // without trailing spaces
        float baseline = 0;  // local y
    };
    struct Result {
        std::vector<Glyph> glyphs;
        std::vector<Line> lines;  // the lines shown (truncation drops those that do not fit)
        int fontSize = 0;         // the size used (best fit may pick another)
        float width = 0;          // widest shown line
        float height = 0;         // height of the shown block
        int totalLines = 0;       // before truncation
        // Shown lines that end inside a word because the word alone is wider than the line.
        int brokenWords = 0;
    };

    static Result Generate(std::string_view utf8, const TextGenerationSettings& settings, Rect rect);
    // Width with no wrapping: the widest line.
    static float PreferredWidth(std::string_view utf8, const TextGenerationSettings& settings);
    // Height of the whole text wrapped at `width` (when the settings wrap), never truncated.
    static float PreferredHeight(std::string_view utf8, const TextGenerationSettings& settings, float width);

    // Invalid sequences decode as U+FFFD, one per bad byte.
    static std::u32string DecodeUtf8(std::string_view utf8);
    // Full-width characters (CJK ideographs, kana, hangul, full-width forms).
    static bool IsWide(char32_t c);
};

}  // namespace Engine
